#include "plugins/pic18icsp/port/adapter.h"

#include <cstdio>

#include "plugins/pic18icsp/port/ftdi_port.h"
#include "plugins/pic18icsp/port/gpio_port.h"

namespace pic18icsp {

std::unique_ptr<Port> OpenAdapterPort(const PortName& name, const Wiring& wiring,
                                      std::chrono::nanoseconds step, Wait wait) {
  const std::uint32_t outputs = wiring.clock.mask | wiring.data_out.mask | wiring.vpp.mask |
                                wiring.vdd.mask | wiring.pgm.mask;
  const std::uint32_t initial = Encode(wiring, kSafeLines);
  if (name.kind == PortKind::kGpio) {
    return OpenGpioPort({.chip = name.argument,
                         .outputs = outputs,
                         .input = wiring.data_in.mask,
                         .initial = initial,
                         .step = step,
                         .wait = std::move(wait)});
  }
  if ((outputs | wiring.data_in.mask) > 0xFF) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "An FTDI adapter has 8 pins, D0 to D7 (masks 0x01 to 0x80); the wiring names "
                  "mask 0x%X.",
                  static_cast<unsigned>((outputs | wiring.data_in.mask) & ~0xFFu));
    throw PortError(text);
  }
  return OpenFtdiPort({.serial = name.argument,
                       .outputs = static_cast<std::uint8_t>(outputs),
                       .input = static_cast<std::uint8_t>(wiring.data_in.mask),
                       .initial = static_cast<std::uint8_t>(initial),
                       .step = step,
                       .wait = std::move(wait)});
}

std::unique_ptr<Port> OpenConfiguredPort(const HardwareValues& values, const PluginOptions& options,
                                         std::chrono::nanoseconds step) {
  const auto name = ParsePortName(options.port);
  if (!name)
    throw PortError("The Port setting \"" + options.port +
                    "\" names no port: leave it empty for the parallel port, or give a device "
                    "path, \"ftdi\", \"ftdi:SERIAL\" or \"gpio:CHIP\".");
  if (name->kind == PortKind::kParallel) return OpenParallelPort(values, options, step);
  return OpenAdapterPort(*name, MakeWiring(values, options), step);
}

}  // namespace pic18icsp
