#include "plugins/pic18icsp/port/gpio_port.h"

#include <gpiod.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace pic18icsp {
namespace {

constexpr const char* kConsumer = "tessil";

std::string LineError(const std::string& chip, unsigned offset, gpiod_line* line, int error) {
  const auto name = "line " + std::to_string(offset) + " of " + chip;
  if (error == EBUSY) {
    const char* holder = line ? gpiod_line_consumer(line) : nullptr;
    return name + " is in use by another program" +
           (holder ? std::string(" (") + holder + ")" : "") + ".";
  }
  if (error == EACCES || error == EPERM)
    return "Permission denied for " + name + ": add yourself to the gpio group.";
  return "Cannot request " + name + ": " + std::strerror(error) + ".";
}

class GpioPort final : public Port {
 public:
  explicit GpioPort(const GpioConfig& config) : config_(config) {
    chip_ = gpiod_chip_open_lookup(config.chip.c_str());
    if (!chip_) throw PortError("No GPIO chip " + config.chip + " (" + std::strerror(errno) + ").");
    try {
      Request();
    } catch (...) {
      Close();
      throw;
    }
  }

  ~GpioPort() override { Close(); }

  std::vector<bool> Run(std::span<const Step> steps) override {
    std::vector<bool> levels;
    for (const auto& step : steps) {
      const auto out = step.out & config_.outputs;
      if (out != last_) Drive(out);
      config_.wait(config_.step);
      if (step.sample) {
        const int level = gpiod_line_get_value(input_);
        if (level < 0) throw PortError(std::string("GPIO read failed: ") + std::strerror(errno));
        levels.push_back(level != 0);
      }
    }
    return levels;
  }

  void Hold(std::chrono::microseconds time) override { config_.wait(time); }
  std::chrono::nanoseconds StepTime() const override { return config_.step; }

 private:
  void Request() {
    const auto lines = static_cast<unsigned>(gpiod_chip_num_lines(chip_));
    const auto wired = config_.outputs | config_.input;
    if (std::bit_width(wired) > lines)
      throw PortError(config_.chip + " has " + std::to_string(lines) + " lines; line " +
                      std::to_string(std::bit_width(wired) - 1) + " does not exist.");
    if (std::popcount(config_.input) != 1)
      throw PortError("The data from the chip must be exactly one GPIO line.");
    if (config_.input & config_.outputs)
      throw PortError(
          "The data from the chip must be read on a line of its own: wire PGD to it directly and "
          "to the data-to-chip line through a resistor.");

    std::vector<unsigned> offsets;
    for (unsigned n = 0; n < 32; ++n)
      if (config_.outputs >> n & 1) offsets.push_back(n);
    last_ = config_.initial & config_.outputs;
    gpiod_line_bulk_init(&outputs_);
    for (auto offset : offsets) {
      auto* line = gpiod_chip_get_line(chip_, offset);
      if (!line) throw PortError(LineError(config_.chip, offset, nullptr, errno));
      gpiod_line_bulk_add(&outputs_, line);
    }
    if (!offsets.empty()) {
      const auto values = Values(last_);
      if (gpiod_line_request_bulk_output(&outputs_, kConsumer, values.data()) < 0) {
        const int error = errno;
        const auto busy = Busy(offsets);
        throw PortError(LineError(config_.chip, busy, gpiod_chip_get_line(chip_, busy), error));
      }
      outputs_requested_ = true;
    }
    const auto in = static_cast<unsigned>(std::countr_zero(config_.input));
    input_ = gpiod_chip_get_line(chip_, in);
    if (!input_ || gpiod_line_request_input(input_, kConsumer) < 0) {
      const int error = errno;
      auto* line = input_;
      input_ = nullptr;
      throw PortError(LineError(config_.chip, in, line, error));
    }
  }

  // The first of the lines that another program holds, to name it in the message.
  unsigned Busy(const std::vector<unsigned>& offsets) {
    for (auto offset : offsets) {
      auto* line = gpiod_chip_get_line(chip_, offset);
      if (line && gpiod_line_is_used(line)) return offset;
    }
    return offsets.front();
  }

  std::vector<int> Values(std::uint32_t out) const {
    std::vector<int> values;
    for (unsigned n = 0; n < 32; ++n)
      if (config_.outputs >> n & 1) values.push_back(out >> n & 1);
    return values;
  }

  void Drive(std::uint32_t out) {
    const auto values = Values(out);
    if (gpiod_line_set_value_bulk(&outputs_, values.data()) < 0)
      throw PortError(std::string("GPIO write failed: ") + std::strerror(errno));
    last_ = out;
  }

  void Close() {
    // The engine left the lines safe; released outputs keep their last level on the common
    // GPIO drivers.
    if (input_) gpiod_line_release(input_);
    if (outputs_requested_) gpiod_line_release_bulk(&outputs_);
    outputs_requested_ = false;
    input_ = nullptr;
    if (chip_) gpiod_chip_close(chip_);
    chip_ = nullptr;
  }

  GpioConfig config_;
  gpiod_chip* chip_ = nullptr;
  gpiod_line_bulk outputs_{};
  bool outputs_requested_ = false;
  gpiod_line* input_ = nullptr;
  std::uint32_t last_ = 0;
};

}  // namespace

std::unique_ptr<Port> OpenGpioPort(const GpioConfig& config) {
  return std::make_unique<GpioPort>(config);
}

}  // namespace pic18icsp
