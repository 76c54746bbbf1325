#include "plugins/pic18icsp/ppdev/ppdev_port.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace pic18icsp {
namespace {

using Clock = std::chrono::steady_clock;

void SpinUntil(Clock::time_point until) {
  while (Clock::now() < until) {
  }
}

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

std::string FindParport(std::uint32_t base_address, const std::filesystem::path& proc_root) {
  for (int n = 0; n < 16; ++n) {
    const std::string name = "parport" + std::to_string(n);
    // Plain open and read: the file holds the base address and the ECP address, in decimal.
    const int fd = ::open((proc_root / name / "base-addr").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char text[64] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got > 0 && std::strtoul(text, nullptr, 10) == base_address) return "/dev/" + name;
  }
  throw PortError("No parallel port at " + Hex(base_address) +
                  ". Load the drivers (sudo modprobe parport_pc ppdev), check the address in "
                  "/proc/sys/dev/parport/*/base-addr, or name the port's device in the settings.");
}

PpdevPort::PpdevPort(const std::string& path, std::uint32_t input_mask,
                     std::chrono::nanoseconds step)
    : path_(path), input_mask_(static_cast<std::uint8_t>(input_mask)), step_(step) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    if (error == EACCES || error == EPERM)
      throw PortError(
          "No permission to use " + path +
          ". Add your user to the lp group (sudo adduser $USER lp), then log in again.");
    if (error == ENOENT || error == ENODEV || error == ENXIO)
      throw PortError(path + " does not exist. Load the drivers: sudo modprobe parport_pc ppdev.");
    throw PortError("Cannot open " + path + ": " + std::strerror(error) + ".");
  }
  if (::ioctl(fd_, PPEXCL) != 0 || ::ioctl(fd_, PPCLAIM) != 0) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    if (error == EBUSY)
      throw PortError("The parallel port " + path +
                      " is busy: another program or driver (lp, for one: sudo rmmod lp) is "
                      "using it.");
    throw PortError("Cannot claim " + path + ": " + std::strerror(error) + ".");
  }
}

PpdevPort::~PpdevPort() {
  if (fd_ < 0) return;
  ::ioctl(fd_, PPRELEASE);
  ::close(fd_);
}

void PpdevPort::Fail(const char* what) const {
  throw PortError(std::string("The parallel port ") + path_ + " failed (" + what +
                  "): " + std::strerror(errno) + ".");
}

std::vector<bool> PpdevPort::Run(std::span<const Step> steps) {
  std::vector<bool> levels;
  for (const Step& step : steps) {
    auto data = static_cast<unsigned char>(step.out);
    if (::ioctl(fd_, PPWDATA, &data) != 0) Fail("writing the data register");
    SpinUntil(Clock::now() + step_);
    if (!step.sample) continue;
    unsigned char status = 0;
    if (::ioctl(fd_, PPRSTATUS, &status) != 0) Fail("reading the status register");
    levels.push_back(((status ^ kBusy) & input_mask_) != 0);
  }
  return levels;
}

void PpdevPort::Hold(std::chrono::microseconds time) {
  const auto until = Clock::now() + time;
  std::this_thread::sleep_until(until);
  SpinUntil(until);
}

}  // namespace pic18icsp
