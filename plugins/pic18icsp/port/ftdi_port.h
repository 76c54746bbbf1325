// An FTDI USB adapter (FT232R, FT2232H, FT232H, FT-X) in synchronous bit-bang mode, through
// libftdi1: bit n of a mask is data pin Dn of the adapter's 8-bit port.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "plugins/pic18icsp/port/port.h"
#include "plugins/pic18icsp/port/wait.h"

namespace pic18icsp {

struct FtdiConfig {
  std::string serial;                   // empty: the first adapter found
  std::uint8_t outputs = 0;             // the pins the port drives
  std::uint8_t input = 0;               // the one pin read back (the data from the chip)
  std::uint8_t initial = 0;             // the outputs' level from the moment bit-bang mode begins
  std::chrono::nanoseconds step{2550};  // the least time of one step
  Wait wait = WaitReal;                 // how a long hold passes
};

// The bit-bang byte rate that gives steps of at least `step`: libftdi takes the rate in bytes
// per second in bit-bang mode, and an adapter cannot go faster than kFtdiMaxRate.
int FtdiRateFor(std::chrono::nanoseconds step);
inline constexpr int kFtdiMaxRate = 1'000'000;

// Opens and claims the adapter and starts bit-bang mode with `initial` on the outputs. Throws
// PortError with a message for the user (no adapter, permission, busy, bad wiring).
std::unique_ptr<Port> OpenFtdiPort(const FtdiConfig& config);

}  // namespace pic18icsp
