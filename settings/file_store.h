// The per-user store kept as one text file in the registry's export format, so that it can be
// read, edited and carried to or from Windows by hand:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Tessil\DLL]
//   "filename"="/home/me/plugins/libpic18sim.so"
//   "LPT_port_@"=dword:00000378
//
// It reads regedit's own exports as well: "Windows Registry Editor Version 5.00" in UTF-16LE
// with a byte-order mark, or in UTF-8 with or without one, with CRLF or LF line ends; a header
// in any letter case. It always writes REGEDIT4. Text is single-byte: the Unicode text of an
// export is kept as its UTF-8 bytes, the encoding this system gives file names, so a path
// written on either side names the same file here and reads back byte for byte.
//
// The parsed file is kept and used for as long as the file on disk is the same copy: the same
// device and inode (the store keeps that copy open, so its inode number cannot pass to a newer
// file), size, and modification and change times to the nanosecond. The kernel stamps a change
// with a clock that moves in ticks, and some file systems keep only whole seconds, so a copy
// changed in place within the tick in which it was read would look unchanged. A copy whose
// change time was not yet kSettle old when it was read is therefore compared by content on its
// next use, until its time stamps have settled. So a change made by another copy of the
// program or by hand is seen at once.
//
// Every change is a locked read-modify-write that replaces the file atomically, so a crash
// leaves the old or the new file whole and two programs writing at the same time lose neither
// change; Atomically makes one such change of several. A file that cannot be read or parsed
// is reported with its path and line and is never written over.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "settings/key_tree.h"
#include "settings/settings.h"

namespace tessil {

class FileStore : public Store {
 public:
  explicit FileStore(std::filesystem::path file);
  ~FileStore() override;

  bool KeyExists(std::string_view key) const override;
  void CreateKey(std::string_view key) override;
  std::optional<StoreValue> Read(std::string_view key, std::string_view name) const override;
  void Write(std::string_view key, std::string_view name, const StoreValue& value) override;
  void Atomically(const std::function<void()>& changes) override;
  std::string Where() const override;

  const std::filesystem::path& file() const { return file_; }

 private:
  struct Snapshot;

  // The content of the file as it is now; parsed again only when the file has changed. Inside
  // Atomically, the content with the changes made so far.
  KeyTree& Tree() const;
  // Applies one change; it returns whether it altered anything, and the file is rewritten
  // only then.
  void Change(const std::function<bool(KeyTree&)>& change);
  void Save(const std::filesystem::path& target, const std::filesystem::path& folder);

  std::filesystem::path file_;
  mutable std::unique_ptr<Snapshot> snapshot_;
  bool locked_ = false;   // inside Atomically
  bool changed_ = false;  // something in Atomically changed the content
};

// $XDG_CONFIG_HOME/tessil/registry.reg; $HOME/.config stands in when XDG_CONFIG_HOME is unset,
// empty or not an absolute path.
std::filesystem::path DefaultStorePath();

// The text form of a tree, and back; `file` only names the file in error messages.
std::string FormatRegFile(const KeyTree& tree);
KeyTree ParseRegFile(std::string_view text, const std::filesystem::path& file);

}  // namespace tessil
