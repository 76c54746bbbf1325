// The GPIO lines of a Linux GPIO chip (a Raspberry Pi's header, for instance), through libgpiod
// 1.6: bit n of a mask is line offset n of the chip.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "plugins/pic18icsp/port/port.h"
#include "plugins/pic18icsp/port/wait.h"

namespace pic18icsp {

struct GpioConfig {
  std::string chip;                     // "gpiochip0", "/dev/gpiochip0", a label or a number
  std::uint32_t outputs = 0;            // the lines the port drives
  std::uint32_t input = 0;              // the one line read back (the data from the chip)
  std::uint32_t initial = 0;            // the outputs' level from the moment they are requested
  std::chrono::nanoseconds step{2550};  // the least time of one step
  Wait wait = WaitReal;                 // how steps and holds pass
};

// Requests the lines (exclusively: the kernel refuses a line another program holds) with
// `initial` on the outputs. Throws PortError with a message for the user.
std::unique_ptr<Port> OpenGpioPort(const GpioConfig& config);

}  // namespace pic18icsp
