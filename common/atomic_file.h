#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tessil {

// Replaces `file` with `contents` so that a crash at any point leaves either the old or the new
// file whole: a temporary file in the same folder, written and fsync'ed, renamed over the old
// one, then the folder fsync'ed, so the change is durable when the call returns. A file that
// exists keeps its permissions. Creates missing parent folders. Returns an empty string on
// success, else a message naming the file (or folder) and the reason; unless only the folder's
// flush failed, the old file is then untouched.
std::string WriteFileAtomically(const std::filesystem::path& file, std::string_view contents);

}  // namespace tessil
