// A device access in a power bracket: _InitHardware, _PowerOn, the calls, _PowerOff.
#pragma once

#include <type_traits>
#include <utility>

#include "plugin/plugin_host.h"

namespace tessil {

// Runs `calls` inside the bracket and gives back what they give. A throw from `calls` skips the
// _PowerOff: the bracket adds no call on a way out that the sequences do not list.
template <class Calls>
decltype(auto) Powered(PluginHost& plugin, Calls&& calls) {
  plugin.InitHardware();
  plugin.PowerOn();
  if constexpr (std::is_void_v<std::invoke_result_t<Calls>>) {
    std::forward<Calls>(calls)();
    plugin.PowerOff();
  } else {
    auto result = std::forward<Calls>(calls)();
    plugin.PowerOff();
    return result;
  }
}

}  // namespace tessil
