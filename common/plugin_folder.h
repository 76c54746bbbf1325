// Where the installed plug-ins are, for the program's Select Plug-in dialog.
#pragma once

#include <filesystem>

namespace tessil {

// The plug-in folder that belongs to this program: `plugins/` beside it when it runs where it
// was built (build/tessil, build/plugins), else <prefix>/lib/tessil/plugins for
// <prefix>/bin/tessil, the folder `cmake --install` fills and tessil-plugin.pc names.
std::filesystem::path PluginFolder();

}  // namespace tessil
