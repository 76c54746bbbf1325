// The lines as a user wires them: each setting by the DB-25 pin it names, the checks of what a
// user typed, and what the settings dialog's Test button says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plugins/pic18icsp/programmer.h"
#include "plugins/pic18icsp/wiring.h"

namespace pic18icsp {

// "pin 3 (D1)" for a data-register mask, "pin 11 (BUSY)" for a status-register mask; "no pin"
// when the mask names none or more than one.
std::string DataPin(std::uint32_t mask);
std::string StatusPin(std::uint32_t mask);

// The first thing wrong with these settings, in words, or nothing.
std::optional<std::string> CheckSettings(const HardwareValues& values,
                                         const PluginOptions& options);

// What the Test button found: "PIC18F452, revision 7 (device ID 0x0427)", or what went wrong.
std::string DescribeTest(const Result& result, const Programmer::Identity& identity);

}  // namespace pic18icsp
