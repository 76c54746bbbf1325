#include "common/xdg.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace tessil {
namespace {

std::optional<std::filesystem::path> Folder(const char* variable, const char* below_home) {
  const char* value = std::getenv(variable);
  if (value && *value && std::filesystem::path(value).is_absolute()) return value;
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* user = ::getpwuid(::getuid());
    home = user ? user->pw_dir : nullptr;
  }
  if (!home || !*home) return std::nullopt;
  return std::filesystem::path(home) / below_home;
}

}  // namespace

std::optional<std::filesystem::path> ConfigHome() {
  return Folder("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> DataHome() {
  return Folder("XDG_DATA_HOME", ".local/share");
}

}  // namespace tessil
