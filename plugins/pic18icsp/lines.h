// The lines as a user wires them: each setting by the pin it names on the chosen port, the checks
// of what a user typed, and what the settings dialog's Test button says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plugins/pic18icsp/programmer.h"
#include "plugins/pic18icsp/wiring.h"

namespace pic18icsp {

// "pin 3 (D1)" for a data-register mask, "pin 11 (BUSY)" for a status-register mask; "no pin"
// when the mask names none or more than one.
std::string DataPin(std::uint32_t mask);
std::string StatusPin(std::uint32_t mask);

// The pin `mask` names on the port the `Port` setting `port` names, for the settings dialog: the
// DB-25 pin on the parallel port (StatusPin for the data from the chip, `from_chip`, DataPin for
// the others), "D1, FT232R pin 5 (RXD)" on an FTDI adapter, "line offset 1" on a GPIO chip. "no
// pin" when the mask names none or more than one; a `Port` naming no port reads as the parallel
// port (the checks say what is wrong with it).
std::string LinePin(std::string_view port, std::uint32_t mask, bool from_chip);

// What the lines connect to on that port: "the DB-25 connector", "the FTDI adapter", "GPIO chip
// gpiochip0".
std::string PortConnector(std::string_view port);

// The first thing wrong with these settings, in words, or nothing.
std::optional<std::string> CheckSettings(const HardwareValues& values,
                                         const PluginOptions& options);

// What the Test button found: "PIC18F452, revision 7 (device ID 0x0427)", or what went wrong.
std::string DescribeTest(const Result& result, const Programmer::Identity& identity);

}  // namespace pic18icsp
