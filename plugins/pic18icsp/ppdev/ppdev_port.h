// The PC parallel port through Linux's ppdev driver: the data register drives the lines (pins 2
// to 9, D0 to D7), one bit of the status register reads the chip's data.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "plugins/pic18icsp/port/port.h"

namespace pic18icsp {

// The /dev/parportN whose /proc/sys/dev/parport/parportN/base-addr begins with `base_address`
// (the port's I/O address, 0x378 for the usual LPT1). Throws PortError naming the fix when none
// does. `proc_root` is "/proc/sys/dev/parport" except in tests.
std::string FindParport(std::uint32_t base_address,
                        const std::filesystem::path& proc_root = "/proc/sys/dev/parport");

class PpdevPort final : public Port {
 public:
  // Opens `path` and claims the port for this program alone. `input_mask` is the status-register
  // bit that reads the chip's data, as a pin level (the port's own inversion of BUSY is undone
  // here). Throws PortError with a message a user can act on: permission (the lp group), a port
  // busy with another program or driver, no such port.
  PpdevPort(const std::string& path, std::uint32_t input_mask, std::chrono::nanoseconds step);
  ~PpdevPort() override;
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  std::vector<bool> Run(std::span<const Step> steps) override;
  void Hold(std::chrono::microseconds time) override;

  // The status register's BUSY bit (pin 11) reads inverted.
  static constexpr std::uint8_t kBusy = 0x80;

 private:
  [[noreturn]] void Fail(const char* what) const;

  std::string path_;
  int fd_ = -1;
  std::uint8_t input_mask_;
  std::chrono::nanoseconds step_;
};

}  // namespace pic18icsp
