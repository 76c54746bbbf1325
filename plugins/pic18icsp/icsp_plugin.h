// The ICSP programmer behind the plug-in's 24 entry points: the member functions have the entry
// points' names, arguments and result codes, and the plug-in library only forwards to one
// IcspPlugin. Images, HEX files and the checksum are the kit's; the hardware is the Programmer's.
//
// Power: every device call powers the chip for its own length in the documented order (VDD, then
// MCLR/VPP) and leaves the lines safe; _PowerOn only makes sure the port is there, _PowerOff,
// _InitHardware and unloading make the lines safe.
#pragma once

#include <tessil/plugin.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "plugins/kit/core/entry_members.h"
#include "plugins/kit/core/image_pair.h"
#include "plugins/pic18icsp/programmer.h"
#include "plugins/pic18icsp/ui.h"
#include "settings/settings.h"

namespace pic18icsp {

struct PluginSetup {
  // The program's settings store; none means the defaults, and the settings dialog saves nothing.
  std::function<std::unique_ptr<tessil::Store>()> open_store;
  Ui* ui = nullptr;  // none: a Ui with its defaults
  PortOpener open_port = OpenParallelPort;
  std::filesystem::path header_folder = "/usr/share/gputils/header";
};

class IcspPlugin {
 public:
  explicit IcspPlugin(PluginSetup setup);

  // The entry points of tessil/plugin.h.
  TESSIL_KIT_ENTRY_MEMBERS

  const tessil::kit::Device& device() const { return images_.device(); }
  const tessil::kit::Image* image(std::int32_t kind) const { return images_.get(kind); }
  Programmer& programmer() { return programmer_; }

 private:
  SettingsForm LoadForm();
  void ReportError(std::string_view text) { ui_.ReportError(owner_, text); }
  // The code of a configuration or ID write. A refusal is shown (nothing was written, and only
  // the plug-in knows why); other failures go to the log and the program says the rest.
  std::uint8_t WriteOutcome(const Result& result);
  // Fits both images to the part the programmer works on, when that changed.
  void FollowPart();
  // The programmer's progress callback, shown as the kit's progress window.
  Progress ShowProgress(const std::string& title, bool& begun);

  PluginSetup setup_;
  Ui default_ui_;
  Ui& ui_;
  Programmer programmer_;
  tessil::kit::ImagePair images_;
  std::uintptr_t owner_ = 0;
};

}  // namespace pic18icsp
