#include "common/plugin_folder.h"

namespace tessil {

std::filesystem::path PluginFolder() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  const fs::path beside = program.parent_path() / "plugins";
  if (!error && fs::is_directory(beside, error)) return beside;
  // TESSIL_INSTALL_PLUGINDIR is relative to the installation prefix.
  return (program.parent_path().parent_path() / TESSIL_INSTALL_PLUGINDIR).lexically_normal();
}

}  // namespace tessil
