#include "settings/key_tree.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tessil {
namespace {

using namespace std::string_view_literals;

bool HasLineBreakOrNul(std::string_view s) {
  return s.find_first_of("\r\n\0"sv) != s.npos;
}

}  // namespace

std::string FormatValue(const StoreValue& value) {
  if (const auto* number = std::get_if<std::uint32_t>(&value)) {
    char text[16];
    std::snprintf(text, sizeof text, "dword:%08x", static_cast<unsigned>(*number));
    return text;
  }
  std::string out = "\"";
  for (char c : std::get<std::string>(value)) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + '"';
}

std::string Shown(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      out += c;
      continue;
    }
    switch (c) {
      case '\0':
        out += "\\0";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        out += hex;
      }
    }
  }
  return out + '"';
}

void CheckKeyPath(std::string_view key) {
  const char* fault = nullptr;
  if (key.empty() || key.front() != '\\')
    fault = "it must start with a backslash";
  else if (key.size() == 1 || key.back() == '\\' || key.find("\\\\") != key.npos)
    fault = "a part of it is empty";
  else if (HasLineBreakOrNul(key))
    fault = "it holds a line break or NUL";
  if (fault) throw SettingsError("Invalid key path " + Shown(key) + ": " + fault);
}

void CheckValueName(std::string_view name) {
  if (HasLineBreakOrNul(name))
    throw SettingsError("Invalid value name " + Shown(name) + ": it holds a line break or NUL");
}

void CheckText(std::string_view text) {
  if (HasLineBreakOrNul(text))
    throw SettingsError("Cannot store the text " + Shown(text) + ": it holds a line break or NUL");
}

namespace {

// Eight bytes at a time, each with its 0x20 bit set: that folds the ASCII letters, and the few
// other bytes it pairs up only share a hash, never compare equal.
std::uint32_t NoCaseHash(std::string_view name) {
  constexpr std::uint64_t kLowerCase = 0x2020202020202020u;
  constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15u;
  std::uint64_t hash = name.size();
  std::size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, name.data() + i, 8);
    hash = std::rotl((hash ^ (word | kLowerCase)) * kMix, 29);
  }
  std::uint64_t tail = 0;
  for (; i < name.size(); ++i) tail = tail << 8 | static_cast<unsigned char>(name[i] | 0x20);
  hash = (hash ^ tail) * kMix;
  return static_cast<std::uint32_t>(hash >> 32 ^ hash);
}

}  // namespace

template <class NameOf>
std::optional<std::size_t> KeyTree::Index::Find(std::string_view name, NameOf name_of) const {
  if (slots_.empty()) return std::nullopt;
  const std::uint64_t hash = NoCaseHash(name);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint64_t slot = slots_[i];
    if (slot == 0) return std::nullopt;
    const std::size_t position = (slot & 0xFFFFFFFFu) - 1;
    if (slot >> 32 == hash && EqualsNoCase(name_of(position), name)) return position;
  }
}

template <class NameOf>
std::size_t KeyTree::Index::Insert(std::string_view name, std::size_t position, NameOf name_of) {
  if (const std::optional<std::size_t> found = Find(name, name_of)) return *found;
  if (position >= 0xFFFFFFFFu) throw SettingsError("The settings hold too many keys or values");
  // Kept at most half full, so that a probe ends soon.
  if (2 * (size_ + 1) > slots_.size()) {
    std::vector<std::uint64_t> old(std::max<std::size_t>(8, 2 * slots_.size()));
    old.swap(slots_);
    for (std::uint64_t slot : old)
      if (slot != 0) Place(slot);
  }
  Place(std::uint64_t{NoCaseHash(name)} << 32 | (position + 1));
  ++size_;
  return position;
}

void KeyTree::Index::Place(std::uint64_t slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = (slot >> 32) & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = slot;
}

std::optional<std::size_t> KeyTree::Find(std::string_view key) const {
  return key_index_.Find(key, [this](std::size_t k) -> std::string_view { return keys_[k].path; });
}

void KeyTree::Append(std::string path) {
  key_index_.Insert(path, keys_.size(),
                    [this](std::size_t k) -> std::string_view { return keys_[k].path; });
  keys_.push_back({std::move(path), {}});
  value_index_.emplace_back();
}

bool KeyTree::KeyExists(std::string_view key) const {
  return Find(key).has_value();
}

std::size_t KeyTree::AddKey(std::string_view key) {
  CheckKeyPath(key);
  if (const std::optional<std::size_t> k = Find(key)) return *k;
  Append(std::string(key));
  return keys_.size() - 1;
}

bool KeyTree::CreateKey(std::string_view key) {
  CheckKeyPath(key);
  bool added = false;
  std::string spelled;  // the path so far, in the spelling of the keys already present
  for (std::size_t pos = 0; pos != key.npos;) {
    const std::size_t next = key.find('\\', pos + 1);
    if (const std::optional<std::size_t> existing = Find(key.substr(0, next))) {
      spelled = keys_[*existing].path;
    } else {
      spelled += key.substr(pos, next - pos);
      Append(spelled);
      added = true;
    }
    pos = next;
  }
  return added;
}

std::optional<StoreValue> KeyTree::Read(std::string_view key, std::string_view name) const {
  const std::optional<std::size_t> k = Find(key);
  if (!k) return std::nullopt;
  const std::vector<Value>& values = keys_[*k].values;
  const std::optional<std::size_t> v = value_index_[*k].Find(
      name, [&](std::size_t i) -> std::string_view { return values[i].name; });
  if (!v) return std::nullopt;
  return values[*v].value;
}

bool KeyTree::Write(std::string_view key, std::string_view name, StoreValue value) {
  const std::optional<std::size_t> k = Find(key);
  if (!k) {
    CheckValueName(name);
    throw SettingsError("Cannot write the value " + Shown(name) + ": the key " + Shown(key) +
                        " does not exist");
  }
  return WriteAt(*k, name, std::move(value));
}

bool KeyTree::WriteAt(std::size_t key, std::string_view name, StoreValue value) {
  CheckValueName(name);
  if (const auto* text = std::get_if<std::string>(&value)) CheckText(*text);
  std::vector<Value>& values = keys_.at(key).values;
  const std::size_t v = value_index_[key].Insert(
      name, values.size(), [&](std::size_t i) -> std::string_view { return values[i].name; });
  if (v == values.size()) {
    values.push_back({std::string(name), std::move(value)});
    return true;
  }
  if (values[v].value == value) return false;
  values[v].value = std::move(value);
  return true;
}

void KeyTree::DeleteKey(std::string_view key) {
  KeyTree kept;
  for (Key& k : keys_) {
    const bool below = k.path.size() > key.size() && k.path[key.size()] == '\\' &&
                       EqualsNoCase(std::string_view(k.path).substr(0, key.size()), key);
    if (EqualsNoCase(k.path, key) || below) continue;
    kept.Append(std::move(k.path));
    for (Value& v : k.values) kept.Write(kept.keys_.back().path, v.name, std::move(v.value));
  }
  *this = std::move(kept);
}

}  // namespace tessil
