#include "settings/file_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

#include "common/text.h"
#include "common/xdg.h"

namespace tessil {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kUnicodeHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kRoot = "HKEY_CURRENT_USER";

// How old a copy's change time must be before its time stamps alone tell a later change: one
// tick of the kernel's file time clock (at most 10 ms) beyond the coarsest file systems in use,
// which keep whole seconds (ext3, HFS+) or two (FAT).
constexpr std::int64_t kSettle = 3'000'000'000;  // nanoseconds

// The kernel follows at most 40 links in a path (MAXSYMLINKS); so do we.
constexpr int kMaxLinks = 40;

std::string Where(const fs::path& file) {
  return "Settings file " + file.string();
}

[[noreturn]] void Fail(const fs::path& file, std::string_view reason) {
  throw SettingsError(Where(file) + ": " + std::string(reason));
}

// `what` says what could not be done, naming any path other than the settings file itself.
[[noreturn]] void FailOn(const fs::path& file, std::string_view what, int error = errno) {
  Fail(file, "cannot " + std::string(what) + ": " + std::generic_category().message(error));
}

// Owns a file descriptor; closing it also drops any flock held through it.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { Close(); }
  int get() const { return fd_; }
  // Closing is where some file systems report a failed write, so its result counts.
  int Close() { return fd_ < 0 ? 0 : ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

int Retry(auto call) {
  int result;
  do result = call();
  while (result < 0 && errno == EINTR);
  return result;
}

std::int64_t Nanoseconds(const timespec& t) {
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

bool SameCopy(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         Nanoseconds(a.st_mtim) == Nanoseconds(b.st_mtim) &&
         Nanoseconds(a.st_ctim) == Nanoseconds(b.st_ctim);
}

// One line of the file, taken apart left to right.
class LineParser {
 public:
  LineParser(std::string_view line, const fs::path& file, int number)
      : rest_(line), file_(file), number_(number) {}

  [[noreturn]] void Fail(std::string_view reason) const {
    throw SettingsError(Where(file_) + ", line " + std::to_string(number_) + ": " +
                        std::string(reason));
  }

  bool Take(char c) {
    if (rest_.empty() || rest_.front() != c) return false;
    rest_.remove_prefix(1);
    return true;
  }
  bool TakeNoCase(std::string_view word) {
    if (rest_.size() < word.size() || !EqualsNoCase(rest_.substr(0, word.size()), word))
      return false;
    rest_.remove_prefix(word.size());
    return true;
  }
  std::string_view rest() const { return rest_; }

  // "text" with \\ and \" as the only escapes.
  std::string Quoted() {
    if (!Take('"')) Fail("a quote (\") was expected");
    std::string text;
    for (;;) {
      const std::size_t stop = rest_.find_first_of("\"\\");
      if (stop == rest_.npos) Fail("the quoted text has no closing quote");
      text.append(rest_.substr(0, stop));
      const char c = rest_[stop];
      rest_.remove_prefix(stop + 1);
      if (c == '"') return text;
      if (rest_.empty() || (rest_.front() != '\\' && rest_.front() != '"'))
        Fail("a backslash inside quotes must be doubled (\\\\) or escape a quote (\\\")");
      text += rest_.front();
      rest_.remove_prefix(1);
    }
  }

  std::uint32_t Dword() {
    std::uint32_t value = 0;
    for (int i = 0; i < 8; ++i) {
      const int digit = rest_.empty() ? -1 : HexDigit(rest_.front());
      if (digit < 0) Fail("dword: must be followed by exactly eight hexadecimal digits");
      value = value << 4 | static_cast<std::uint32_t>(digit);
      rest_.remove_prefix(1);
    }
    return value;
  }

  void End() {
    if (!rest_.empty()) Fail("unexpected text " + Shown(rest_) + " at the end of the line");
  }

 private:
  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  std::string_view rest_;
  const fs::path& file_;
  int number_;
};

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == s.npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The UTF-16LE text of a Unicode export (after its byte-order mark) as UTF-8.
std::string Utf16ToUtf8(std::string_view bytes, const fs::path& file) {
  auto unit = [&](std::size_t i) -> char32_t {
    return static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
  };
  auto is_high = [](char32_t c) { return c >= 0xD800 && c < 0xDC00; };
  auto is_low = [](char32_t c) { return c >= 0xDC00 && c < 0xE000; };
  std::string out;
  out.reserve(bytes.size() / 2);
  int line = 1;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (is_high(c) && i + 3 < bytes.size() && is_low(unit(i + 2))) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (is_high(c) || is_low(c)) {
      LineParser({}, file, line).Fail("the UTF-16 text holds half of a surrogate pair");
    }
    if (c == '\n') ++line;
    AppendUtf8(out, c);
  }
  if (bytes.size() % 2 != 0)
    LineParser({}, file, line).Fail("the UTF-16 text ends in the middle of a character");
  return out;
}

// Where the file's content lives: the file itself or, when it is a link, the end of the chain
// of links, whether or not that exists yet.
fs::path LinkTarget(const fs::path& file) {
  fs::path target = file;
  for (int links = 0;; ++links) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(target, error))) return target;
    if (links == kMaxLinks) FailOn(file, "follow its links", ELOOP);
    const fs::path next = fs::read_symlink(target, error);
    if (error) FailOn(file, "follow the link " + target.string(), error.value());
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
}

// One copy of the file as read from disk.
struct Copy {
  Fd fd;
  struct stat identity;
  std::string text;
  bool settled;  // its time stamps will show any later change
};

std::optional<Copy> ReadCopy(const fs::path& file) {
  timespec start{};
  ::clock_gettime(CLOCK_REALTIME, &start);
  Copy copy{Fd(Retry([&] { return ::open(file.c_str(), O_RDONLY | O_CLOEXEC); })), {}, {}, false};
  if (copy.fd.get() < 0) {
    if (errno == ENOENT) return std::nullopt;  // first run: nothing stored yet
    FailOn(file, "read it");
  }
  struct stat before {};
  if (::fstat(copy.fd.get(), &before) < 0) FailOn(file, "read it");
  copy.text.resize(static_cast<std::size_t>(before.st_size) + 1);
  std::size_t size = 0;
  for (;;) {
    if (size == copy.text.size()) copy.text.resize(2 * size);
    const ssize_t n = ::read(copy.fd.get(), copy.text.data() + size, copy.text.size() - size);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      FailOn(file, "read it");
    }
    size += static_cast<std::size_t>(n);
  }
  copy.text.resize(size);
  if (::fstat(copy.fd.get(), &copy.identity) < 0) FailOn(file, "read it");
  copy.settled = SameCopy(before, copy.identity) &&
                 Nanoseconds(copy.identity.st_ctim) < Nanoseconds(start) - kSettle;
  return copy;
}

}  // namespace

std::string FormatRegFile(const KeyTree& tree) {
  std::string out(kHeader);
  out += '\n';
  for (const KeyTree::Key& key : tree.keys()) {
    out += "\n[" + std::string(kRoot) + key.path + "]\n";
    for (const KeyTree::Value& v : key.values)
      out += (v.name.empty() ? "@" : FormatValue(v.name)) + "=" + FormatValue(v.value) + "\n";
  }
  return out;
}

KeyTree ParseRegFile(std::string_view text, const fs::path& file) {
  std::string decoded;
  if (text.starts_with("\xFF\xFE")) {
    decoded = Utf16ToUtf8(text.substr(2), file);
    text = decoded;
  } else if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  }
  KeyTree tree;
  // An empty file holds nothing to lose; it reads as an empty store.
  if (text.empty()) return tree;
  std::optional<std::size_t> section;  // the key the following values belong to
  int number = 0;
  for (std::string_view raw; NextLine(text, raw);) {
    LineParser line(Trim(raw), file, ++number);
    if (number == 1) {
      if (!EqualsNoCase(line.rest(), kHeader) && !EqualsNoCase(line.rest(), kUnicodeHeader))
        line.Fail("the file must begin with the line REGEDIT4 or " + std::string(kUnicodeHeader));
      continue;
    }
    if (line.rest().empty() || line.Take(';')) continue;  // blank line or comment
    if (line.Take('[')) {
      const std::string_view inner = line.rest();
      if (inner.empty() || inner.back() != ']') line.Fail("a key line must end with ]");
      LineParser path(inner.substr(0, inner.size() - 1), file, number);
      if (!path.TakeNoCase(kRoot) || path.rest().empty())
        line.Fail("only keys below HKEY_CURRENT_USER can be stored");
      try {
        section = tree.AddKey(path.rest());
      } catch (const SettingsError& e) {
        line.Fail(e.what());
      }
      continue;
    }
    std::string name;
    if (!line.Take('@')) {
      if (line.rest().front() != '"') line.Fail("a [key] or a \"name\"=value line was expected");
      name = line.Quoted();
    }
    if (!line.Take('=')) line.Fail("= was expected after the value name");
    StoreValue value;
    if (line.rest().starts_with('"'))
      value = line.Quoted();
    else if (line.TakeNoCase("dword:"))
      value = line.Dword();
    else
      line.Fail("only text (\"...\") and dword: values can be stored");
    line.End();
    if (!section) line.Fail("a value stands before the first [key] line");
    try {
      tree.WriteAt(*section, name, std::move(value));
    } catch (const SettingsError& e) {
      line.Fail(e.what());
    }
  }
  return tree;
}

struct FileStore::Snapshot {
  bool exists = false;  // false: there is no file, and the tree is empty
  struct stat identity {};
  // The copy the tree came from, kept open: while it is, its inode number cannot pass to a
  // newer file, so a replaced file always shows as another inode.
  Fd held;
  KeyTree tree;
  std::optional<std::string> text;  // that copy's bytes, while its time stamps have not settled
};

FileStore::FileStore(fs::path file) : file_(std::move(file)) {}

FileStore::~FileStore() = default;

std::string FileStore::Where() const {
  return tessil::Where(file_);
}

KeyTree& FileStore::Tree() const {
  if (locked_) return snapshot_->tree;
  struct stat now {};
  if (::stat(file_.c_str(), &now) < 0) {
    if (errno != ENOENT) FailOn(file_, "read it");
  } else if (snapshot_ && snapshot_->exists && !snapshot_->text &&
             SameCopy(snapshot_->identity, now)) {
    return snapshot_->tree;
  }
  std::optional<Copy> copy = ReadCopy(file_);
  if (!copy) {
    if (!snapshot_ || snapshot_->exists) snapshot_ = std::make_unique<Snapshot>();
    return snapshot_->tree;
  }
  if (!snapshot_ || snapshot_->text != copy->text) {
    snapshot_.reset();
    auto fresh = std::make_unique<Snapshot>();
    fresh->tree = ParseRegFile(copy->text, file_);
    snapshot_ = std::move(fresh);
  }
  snapshot_->exists = true;
  snapshot_->identity = copy->identity;
  snapshot_->held = std::move(copy->fd);
  if (copy->settled)
    snapshot_->text.reset();
  else
    snapshot_->text = std::move(copy->text);
  return snapshot_->tree;
}

bool FileStore::KeyExists(std::string_view key) const {
  return Tree().KeyExists(key);
}

std::optional<StoreValue> FileStore::Read(std::string_view key, std::string_view name) const {
  return Tree().Read(key, name);
}

void FileStore::CreateKey(std::string_view key) {
  try {
    CheckKeyPath(key);
  } catch (const SettingsError& e) {
    Fail(file_, e.what());
  }
  Change([&](KeyTree& tree) { return tree.CreateKey(key); });
}

void FileStore::Write(std::string_view key, std::string_view name, const StoreValue& value) {
  try {
    CheckValueName(name);
    if (const auto* text = std::get_if<std::string>(&value)) CheckText(*text);
  } catch (const SettingsError& e) {
    Fail(file_, e.what());
  }
  Change([&](KeyTree& tree) { return tree.Write(key, name, value); });
}

void FileStore::Change(const std::function<bool(KeyTree&)>& change) {
  Atomically([&] {
    try {
      if (change(snapshot_->tree)) changed_ = true;
    } catch (const SettingsError& e) {
      Fail(file_, e.what());
    }
  });
}

void FileStore::Atomically(const std::function<void()>& changes) {
  if (locked_) {
    changes();
    return;
  }
  // A settings file linked from elsewhere (a dotfiles folder) stays a link: the new file
  // replaces the link's target, made if it is not there yet.
  const fs::path target = LinkTarget(file_);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) FailOn(file_, "create the folder " + folder.string(), error.value());

  // The lock lives in a file of its own: the settings file is replaced on every write, so a
  // lock on it would guard only the copy that was current when it was taken.
  const fs::path lock_path = fs::path(target) += ".lock";
  Fd lock(Retry([&] { return ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666); }));
  if (lock.get() < 0) FailOn(file_, "open the lock file " + lock_path.string());
  if (Retry([&] { return ::flock(lock.get(), LOCK_EX); }) < 0)
    FailOn(file_, "lock " + lock_path.string());

  // Checked under the lock, so the changes land on what the other writers left.
  Tree();
  locked_ = true;
  changed_ = false;
  try {
    changes();
    locked_ = false;
    if (changed_) Save(target, folder);
  } catch (...) {
    // The kept content may hold changes that never reached the disk.
    locked_ = false;
    snapshot_.reset();
    throw;
  }
}

void FileStore::Save(const fs::path& target, const fs::path& folder) {
  std::string text = FormatRegFile(snapshot_->tree);
  // Only the lock holder uses this name, so a copy left by a writer that died is stale.
  const fs::path temp = fs::path(target) += ".tmp";
  ::unlink(temp.c_str());
  Fd out(
      Retry([&] { return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }));
  if (out.get() < 0) FailOn(file_, "create " + temp.string());
  Fd kept;
  try {
    struct stat old_file;
    if (::stat(target.c_str(), &old_file) == 0) ::fchmod(out.get(), old_file.st_mode & 07777);
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(out.get(), text.data() + done, text.size() - done);
      if (n < 0 && errno != EINTR) FailOn(file_, "write " + temp.string());
      if (n > 0) done += static_cast<std::size_t>(n);
    }
    if (Retry([&] { return ::fsync(out.get()); }) < 0) FailOn(file_, "flush " + temp.string());
    kept = Fd(::fcntl(out.get(), F_DUPFD_CLOEXEC, 0));  // to hold the copy once it is in place
    if (out.Close() < 0) FailOn(file_, "write " + temp.string());
    if (::rename(temp.c_str(), target.c_str()) < 0) FailOn(file_, "replace it");
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  // The copy just written is the one now in place; the rename changed its time stamps.
  struct stat identity {};
  if (kept.get() >= 0 && ::fstat(kept.get(), &identity) == 0) {
    snapshot_->exists = true;
    snapshot_->identity = identity;
    snapshot_->held = std::move(kept);
    snapshot_->text = std::move(text);
  } else {
    snapshot_.reset();
  }
  // The rename is durable only once the folder's entry is on disk too.
  Fd dir(Retry([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (dir.get() < 0 || Retry([&] { return ::fsync(dir.get()); }) < 0)
    FailOn(file_, "flush the folder " + folder.string());
}

fs::path DefaultStorePath() {
  const std::optional<fs::path> base = ConfigHome();
  if (!base)
    throw SettingsError(
        "Cannot find a folder for the settings: neither HOME nor "
        "XDG_CONFIG_HOME is set");
  return *base / "tessil" / "registry.reg";
}

}  // namespace tessil
