// Synchronous bit-bang: the adapter clocks out one byte of the buffer per period of its rate
// generator and, just before it puts each byte on the pins, reads the pins into its receive
// buffer. So the byte read for position k is the pins' state at the end of byte k-1's period:
// the sample of a step is the byte read one position later. A batch of steps is one buffer,
// sent with one write while one read of the same length is outstanding: one USB round trip,
// however many steps. (FTDI knowledge base, "Synchronous Bit Bang Mode": "read the data bus
// pins first, before it sends out the byte ... it is therefore 1 byte behind the output".)
#include "plugins/pic18icsp/port/ftdi_port.h"

#include <ftdi.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace pic18icsp {
namespace {

// FTDI's own USB vendor and product IDs for the chips with synchronous bit-bang, as listed in the
// Linux kernel's drivers/usb/serial/ftdi_sio_ids.h: FT232R/FT245R, FT2232, FT4232H, FT232H, FT-X.
constexpr int kFtdiVendor = 0x0403;
constexpr std::array kFtdiProducts{0x6001, 0x6010, 0x6011, 0x6014, 0x6015};

// A hold up to this many steps becomes idle bytes in front of the next batch: the adapter's own
// clock times it, and it costs no round trip of its own. Longer holds (erases) are waited out
// on the host.
constexpr std::size_t kMaxIdleSteps = 16384;

// The slowest rate tried: FTDI's baud generators divide down to about 183 baud; 300 is a rate
// every chip makes.
constexpr int kFtdiMinRate = 300;

std::string OpenError(int code, const std::string& serial, ftdi_context* ftdi) {
  const std::string which = serial.empty() ? "an FTDI adapter" : "FTDI adapter " + serial;
  switch (code) {
    case -3:
      return serial.empty() ? "No FTDI adapter is plugged in."
                            : "No FTDI adapter with serial number " + serial + " is plugged in.";
    case -4:
      return "Permission denied opening " + which +
             ". Install the plug-in's udev rules (60-tessil-ftdi.rules), add yourself to the "
             "plugdev group, log in again and replug the adapter.";
    case -5:
      return which + " is busy: another program holds it.";
    default:
      return "Cannot open " + which + ": " + ftdi_get_error_string(ftdi);
  }
}

class FtdiPort final : public Port {
 public:
  FtdiPort(ftdi_context* ftdi, const FtdiConfig& config)
      : ftdi_(ftdi), config_(config), last_(config.initial & config.outputs) {
    // An adapter whose baud generator cannot make the rate refuses it; a slower rate is only
    // ever safer, so step down until one is taken.
    int rate = FtdiRateFor(config.step);
    while (ftdi_set_baudrate(ftdi_, rate) < 0) {
      if (rate <= kFtdiMinRate) Check(-1, "set the clock rate");
      rate = std::max(kFtdiMinRate, rate * 3 / 4);
    }
    step_ = std::chrono::nanoseconds(1'000'000'000 / rate + (1'000'000'000 % rate != 0));
    // The receive buffer is read as soon as a batch is written: a short latency lets the last
    // bytes of a batch come back without waiting for the buffer to fill.
    Check(ftdi_set_latency_timer(ftdi_, 1), "set the latency timer");
    Check(ftdi_set_bitmode(ftdi_, config.outputs, BITMODE_SYNCBB), "start bit-bang mode");
    Check(ftdi_tcioflush(ftdi_), "clear its buffers");
    Transfer({last_});
  }

  ~FtdiPort() override {
    // The engine left the lines safe; the adapter keeps driving them after the close.
    ftdi_usb_close(ftdi_);
    ftdi_free(ftdi_);
  }

  std::vector<bool> Run(std::span<const Step> steps) override {
    std::vector<std::uint8_t> bytes(idle_, last_);
    idle_ = 0;
    std::vector<std::size_t> sampled;
    for (const auto& step : steps) {
      last_ = static_cast<std::uint8_t>(step.out & config_.outputs);
      bytes.push_back(last_);
      if (step.sample) sampled.push_back(bytes.size());
    }
    if (!sampled.empty() && sampled.back() == bytes.size()) bytes.push_back(last_);
    const auto read = Transfer(bytes);
    std::vector<bool> levels;
    levels.reserve(sampled.size());
    for (auto at : sampled) levels.push_back((read[at] & config_.input) != 0);
    return levels;
  }

  std::chrono::nanoseconds StepTime() const override { return step_; }

  void Hold(std::chrono::microseconds time) override {
    const auto steps =
        static_cast<std::size_t>((time + step_ - std::chrono::nanoseconds(1)) / step_);
    if (idle_ + steps <= kMaxIdleSteps) {
      idle_ += steps;
      return;
    }
    if (idle_ > 0) Run({});
    config_.wait(time);
  }

 private:
  void Check(int code, const char* what) {
    if (code < 0)
      throw PortError(std::string("The FTDI adapter could not ") + what + ": " +
                      ftdi_get_error_string(ftdi_));
  }

  // Writes the bytes and reads back as many, with the read outstanding before the write starts
  // so the adapter never stalls on a full receive buffer.
  std::vector<std::uint8_t> Transfer(std::vector<std::uint8_t> bytes) {
    std::vector<std::uint8_t> read(bytes.size());
    if (bytes.empty()) return read;
    const auto size = static_cast<int>(bytes.size());
    auto* reading = ftdi_read_data_submit(ftdi_, read.data(), size);
    auto* writing = reading ? ftdi_write_data_submit(ftdi_, bytes.data(), size) : nullptr;
    const int written = writing ? ftdi_transfer_data_done(writing) : -1;
    const int got = reading ? ftdi_transfer_data_done(reading) : -1;
    if (written != size || got != size)
      throw PortError(std::string("The FTDI adapter stopped answering (unplugged?): ") +
                      ftdi_get_error_string(ftdi_));
    return read;
  }

  ftdi_context* ftdi_;
  FtdiConfig config_;
  std::chrono::nanoseconds step_{};
  std::uint8_t last_;
  std::size_t idle_ = 0;
};

}  // namespace

int FtdiRateFor(std::chrono::nanoseconds step) {
  const auto ns = std::max<std::int64_t>(step.count(), 1);
  return static_cast<int>(std::min<std::int64_t>(1'000'000'000 / ns, kFtdiMaxRate));
}

std::unique_ptr<Port> OpenFtdiPort(const FtdiConfig& config) {
  if (config.input == 0 || (config.input & (config.input - 1)) != 0)
    throw PortError("The data from the chip must be exactly one pin of the FTDI adapter.");
  if (config.input & config.outputs)
    throw PortError(
        "The data from the chip must be read on a pin of its own: wire PGD to it directly and "
        "to the data-to-chip pin through a resistor.");
  auto* ftdi = ftdi_new();
  if (!ftdi) throw PortError("Out of memory opening the FTDI adapter.");
  const char* serial = config.serial.empty() ? nullptr : config.serial.c_str();
  int code = -3;
  for (auto product : kFtdiProducts) {
    code = ftdi_usb_open_desc(ftdi, kFtdiVendor, product, nullptr, serial);
    if (code != -3) break;
  }
  if (code < 0) {
    const auto message = OpenError(code, config.serial, ftdi);
    ftdi_free(ftdi);
    throw PortError(message);
  }
  try {
    return std::make_unique<FtdiPort>(ftdi, config);
  } catch (...) {
    ftdi_usb_close(ftdi);
    ftdi_free(ftdi);
    throw;
  }
}

}  // namespace pic18icsp
