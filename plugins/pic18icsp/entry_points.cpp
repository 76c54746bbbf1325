// The plug-in's 24 exported entry points: each forwards to the one IcspPlugin of the process.
// Unloading the library destroys it, and with it the programmer, which leaves the lines safe and
// releases the port.
#define TESSIL_PLUGIN_IMPLEMENTATION
#include <tessil/plugin.h>

#include <cstdio>
#include <exception>
#include <string_view>

#include "plugins/kit/core/plugin_settings.h"
#include "plugins/pic18icsp/icsp_plugin.h"
#include "plugins/pic18icsp/port/adapter.h"
#include "plugins/pic18icsp/qt/qt_ui.h"

namespace {

pic18icsp::IcspPlugin& Plugin() {
  static pic18icsp::qt::QtUi ui;
  // The port is whichever the settings name: the parallel port, an FTDI adapter or a GPIO chip.
  static pic18icsp::IcspPlugin plugin({.open_store = tessil::kit::OpenProgramStore,
                                       .ui = &ui,
                                       .open_port = pic18icsp::OpenConfiguredPort});
  return plugin;
}

// What an entry point reports when it could not run at all: the code its caller takes for
// failure.
constexpr std::uint8_t FailureCode(std::string_view name) {
  if (name == "ParseFile" || name == "UnParseFile") return TESSIL_REFUSED;
  if (name == "ProgramMem" || name == "ReadMem") return TESSIL_ABORTED;
  if (name == "IsHWPresent") return TESSIL_HW_ABSENT;
  return TESSIL_FAILED;
}

// No exception may cross into the host's C code; the lines are made safe before the host goes on.
template <class Call>
std::uint8_t Guarded(std::string_view name, Call call) noexcept {
  try {
    return call();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pic18icsp: _%.*s failed: %s\n", static_cast<int>(name.size()),
                 name.data(), e.what());
  } catch (...) {
    std::fprintf(stderr, "pic18icsp: _%.*s failed\n", static_cast<int>(name.size()), name.data());
  }
  try {
    Plugin().programmer().Safe();
  } catch (...) {
  }
  return FailureCode(name);
}

}  // namespace

#define PIC18ICSP_FORWARD(name, params, args)                  \
  uint8_t tessil_##name params {                               \
    return Guarded(#name, [&] { return Plugin().name args; }); \
  }
TESSIL_PLUGIN_ENTRIES(PIC18ICSP_FORWARD)
#undef PIC18ICSP_FORWARD
