// The plug-in's `Port` setting, read as the kind of port and its argument.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pic18icsp {

enum class PortKind { kParallel, kFtdi, kGpio };

struct PortName {
  PortKind kind = PortKind::kParallel;
  // kParallel: a device path, or empty for the one found by the port address.
  // kFtdi: the adapter's serial number, or empty for the first adapter.
  // kGpio: the GPIO chip (name such as "gpiochip0", path, label or number).
  std::string argument;
};

// "ftdi", "ftdi:SERIAL", "gpio:CHIP", a device path or empty. Nothing for a text that names no
// port ("gpio" without a chip, "ftdi:" with an empty serial, an unknown "xyz:").
std::optional<PortName> ParsePortName(std::string_view text);

}  // namespace pic18icsp
