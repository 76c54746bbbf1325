// The USB and GPIO ports as the `Port` setting names them, wired as the thirteen values say.
#pragma once

#include <chrono>
#include <memory>

#include "plugins/pic18icsp/port/port.h"
#include "plugins/pic18icsp/port/port_name.h"
#include "plugins/pic18icsp/port/wait.h"
#include "plugins/pic18icsp/programmer.h"
#include "plugins/pic18icsp/wiring.h"

namespace pic18icsp {

// Opens the FTDI adapter or GPIO chip of `name` (kind kFtdi or kGpio) with every line in its
// safe state from the first moment, driving the wiring's output lines and reading its data-in
// line; a step lasts at least `step`. Throws PortError with a message for the user (a mask an
// FTDI adapter does not have, no adapter, permission, a busy line).
std::unique_ptr<Port> OpenAdapterPort(const PortName& name, const Wiring& wiring,
                                      std::chrono::nanoseconds step, Wait wait = WaitReal);

// The port the settings name, as a Programmer's PortOpener: the parallel port for an empty `Port`
// or a device path, an FTDI adapter for "ftdi" or "ftdi:SERIAL", a GPIO chip for "gpio:CHIP".
// Throws PortError for a `Port` that names none of them.
std::unique_ptr<Port> OpenConfiguredPort(const HardwareValues& values, const PluginOptions& options,
                                         std::chrono::nanoseconds step);

}  // namespace pic18icsp
