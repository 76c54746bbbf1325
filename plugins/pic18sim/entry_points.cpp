// The plug-in's 24 exported entry points: each forwards to the one Simulator of the process.
#define TESSIL_PLUGIN_IMPLEMENTATION
#include <tessil/plugin.h>

#include <cstdio>
#include <exception>
#include <string_view>

#include "plugins/kit/core/plugin_settings.h"
#include "plugins/pic18sim/core/simulator.h"
#include "plugins/pic18sim/qt/qt_ui.h"

namespace {

// Made by the first call, which is _ShowDLL: its window is the owner of any message the
// start-up has (an unreadable chip file, say).
pic18sim::Simulator& Sim(std::uintptr_t owner) {
  static pic18sim::qt::QtUi ui;
  static pic18sim::Simulator simulator(
      {.open_store = tessil::kit::OpenProgramStore, .ui = &ui, .owner = owner});
  return simulator;
}

// The window among an entry point's arguments: _ShowDLL's and _ShowSettings' only argument.
std::uintptr_t Owner(std::uintptr_t owner) {
  return owner;
}
template <class... Args>
std::uintptr_t Owner(Args...) {
  return 0;
}

// What an entry point reports when it could not run at all: the code its caller takes for
// failure.
constexpr std::uint8_t FailureCode(std::string_view name) {
  if (name == "ParseFile" || name == "UnParseFile") return TESSIL_REFUSED;
  if (name == "ProgramMem") return TESSIL_VERIFY_FAILED;
  if (name == "ReadMem") return TESSIL_ABORTED;
  if (name == "IsHWPresent") return TESSIL_HW_ABSENT;
  return pic18sim::kNoAnswer;
}

// No exception may cross into the host's C code.
template <class Call>
std::uint8_t Guarded(std::string_view name, Call call) noexcept {
  try {
    return call();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pic18sim: _%.*s failed: %s\n", static_cast<int>(name.size()), name.data(),
                 e.what());
  } catch (...) {
    std::fprintf(stderr, "pic18sim: _%.*s failed\n", static_cast<int>(name.size()), name.data());
  }
  return FailureCode(name);
}

}  // namespace

#define PIC18SIM_FORWARD(name, params, args)                          \
  uint8_t tessil_##name params {                                      \
    return Guarded(#name, [&] { return Sim(Owner args).name args; }); \
  }
TESSIL_PLUGIN_ENTRIES(PIC18SIM_FORWARD)
#undef PIC18SIM_FORWARD
