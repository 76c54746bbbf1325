// Stand-ins of libftdi1 and libgpiod: the same C functions, linked in place of the real
// libraries, so the real port code runs against whatever sits at the far end of the pins (a
// loop-back wire in these tests, the chip model elsewhere).
#pragma once

#include <chrono>
#include <cstdint>
#include <set>
#include <string>

namespace standin {

// What the adapter's pins are wired to.
class Target {
 public:
  virtual ~Target() = default;
  // The port drives `pins` (its outputs; the other bits are its inputs).
  virtual void Set(std::uint32_t pins) = 0;
  // The level of every pin as the port would read it.
  virtual std::uint32_t Pins() = 0;
  // Simulated time passes with the pins as they are.
  virtual void Pass(std::chrono::nanoseconds time) = 0;
};

// The FTDI adapter behind the libftdi1 stand-in.
struct Ftdi {
  Target* target = nullptr;
  bool plugged = true;
  std::string serial = "A1B2C3";
  int product = 0x6001;      // FT232R
  int open_error = 0;        // a libftdi error code for ftdi_usb_open_desc, or 0
  int fail_after = -1;       // the transfers that succeed before the cable is pulled; -1 never
  int max_rate = 1'000'000;  // ftdi_set_baudrate refuses faster bit-bang rates
  std::chrono::nanoseconds round_trip{std::chrono::milliseconds(1)};
  // Seen by the tests:
  bool open = false;
  int rate = 0;
  int latency = 0;
  unsigned char direction = 0;
  unsigned char mode = 0;
  long transfers = 0;
  long bytes = 0;
};
Ftdi& ftdi();

// The GPIO chip behind the libgpiod stand-in.
struct Gpio {
  Target* target = nullptr;
  std::string name = "gpiochip0";
  unsigned lines = 28;
  std::set<unsigned> busy;  // lines another program holds
  bool denied = false;      // requests fail with EACCES
  // Seen by the tests:
  int chips_open = 0;
  std::set<unsigned> requested;
  long writes = 0;
};
Gpio& gpio();

void Reset();

}  // namespace standin
