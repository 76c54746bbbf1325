// The store's content held in memory: keys in the order they were first made, each with its
// values in the order they were first written, and hashed indexes on the case-folded names so
// that a lookup costs the same in a tree of ten values or of a million. Both stores keep one of
// these; the file store keeps the one parsed from its file for as long as the file is unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "settings/settings.h"

namespace tessil {

// The registry export notation of a value: "text" with \\ and \" escaped, or dword:0000000a.
std::string FormatValue(const StoreValue& value);

// A name or text quoted for an error message, with control characters written as \0, \n, \r,
// \t or \xHH: a NUL would cut the message short and a line break would split it.
std::string Shown(std::string_view text);

// Raise SettingsError for what no store line could hold: a key path without its leading
// backslash or with an empty part, a line break or NUL inside a name or a text.
void CheckKeyPath(std::string_view key);
void CheckValueName(std::string_view name);
void CheckText(std::string_view text);

class KeyTree {
 public:
  struct Value {
    std::string name;  // as first written
    StoreValue value;
  };
  struct Key {
    std::string path;  // full path with the leading backslash, as first written
    std::vector<Value> values;
  };

  bool KeyExists(std::string_view key) const;
  // Adds the key and its missing parents, which take the spelling of the parents already
  // there. Returns whether anything was added.
  bool CreateKey(std::string_view key);
  // Adds this one key, not its parents, unless it is there: a file section stands for its own
  // key only. Returns the key's position, for WriteAt.
  std::size_t AddKey(std::string_view key);
  std::optional<StoreValue> Read(std::string_view key, std::string_view name) const;
  // Creates or replaces a value of an existing key; a replaced value keeps its name's
  // spelling. Returns whether the content changed.
  bool Write(std::string_view key, std::string_view name, StoreValue value);
  // The same into the key at a position AddKey gave, for a reader that fills the tree in the
  // file's order and need not look the key up for every value.
  bool WriteAt(std::size_t key, std::string_view name, StoreValue value);
  // Removes the key with everything below it, as deleting it by hand would.
  void DeleteKey(std::string_view key);

  const std::vector<Key>& keys() const { return keys_; }

 private:
  // Positions of names in a table hashed on the case-folded name: open addressing, no
  // allocation per entry, and the names stay where they are, found through `name_of`.
  class Index {
   public:
    template <class NameOf>
    std::optional<std::size_t> Find(std::string_view name, NameOf name_of) const;
    // The position stored under `name`; if there is none, stores and returns `position`.
    template <class NameOf>
    std::size_t Insert(std::string_view name, std::size_t position, NameOf name_of);

   private:
    void Place(std::uint64_t slot);
    std::vector<std::uint64_t> slots_;  // hash << 32 | (position + 1); 0 is a free slot
    std::size_t size_ = 0;
  };

  std::optional<std::size_t> Find(std::string_view key) const;
  void Append(std::string path);

  std::vector<Key> keys_;
  Index key_index_;
  std::vector<Index> value_index_;  // one per key, in the order of keys_
};

}  // namespace tessil
