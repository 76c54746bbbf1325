// The plug-in loader: Select Plug-in and the re-load at start.
#include <iostream>

#include "common/plugin_folder.h"
#include "operations/commands.h"
#include "operations/messages.h"

namespace tessil {

namespace {

// The file's name for status panel 0: the text after the last separator of
// either platform, since a stored path may have come from Windows.
std::string PluginName(const std::string& path) {
  return path.substr(path.find_last_of("/\\") + 1);
}

}  // namespace

void Commands::LoadPlugin(const std::string& path) {
  v_.SetStatusText(StatusPanel::Plugin, text::kPluginPrefix + PluginName(path));
  // The host unloads the previous plug-in without calling it, and unloads a
  // refused one again, so afterwards no call can reach a library that is gone.
  if (s_.plugin.Load(path)) {
    s_.plugin.ShowDLL(v_.OwnerHandle());
    v_.SetEnabled(Control::SB_load, true);
    v_.SetMenuEnabled(MenuItem::AutotectPIC, true);
    v_.SetMenuChecked(MenuItem::AutotectPIC, true);
    s_.plugin.InitHardware();
    v_.SetMenuEnabled(MenuItem::settings, true);
  } else {
    v_.SetMenuEnabled(MenuItem::settings, false);
    v_.SetEnabled(Control::SB_load, false);
    v_.SetMenuEnabled(MenuItem::AutotectPIC, false);
    v_.SetMenuChecked(MenuItem::AutotectPIC, false);
    // The message box names no reason; whoever has to mend the plug-in or its
    // installation finds it on standard error.
    std::cerr << "tessil: plug-in " << path << " refused: " << s_.plugin.LastError() << std::endl;
    v_.ShowMessage(text::kInterfaceError, text::kDllCaption, MessageIcon::Stop);
  }
}

void Commands::SelectPICClick() {
  // The key is opened before the dialog, so it is current even when the user
  // cancels; a store without it reads and writes the key current before.
  s_.settings->OpenKey(keys::kDll);
  const std::string stored = s_.settings->ReadString(values::kFilename);
  // With no plug-in chosen yet, the dialog starts among the installed ones.
  const auto chosen = v_.RunOpenDialog(
      {.filter = text::kPluginFilter,
       .fileName = stored,
       .folder = stored.empty() ? std::optional(PluginFolder().string()) : std::nullopt});
  if (!chosen) return;
  LoadPlugin(*chosen);
  // Stored refused or not, so the next start tries the same file again.
  s_.settings->WriteString(values::kFilename, *chosen);
}

}  // namespace tessil
