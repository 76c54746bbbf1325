// Loaded with LD_PRELOAD over the real libftdi1 and libgpiod: the stand-ins' functions take their
// place, and the adapter's pins lead to a chip model of either command set, so a program linked
// against the real libraries (the plug-in, or a test) runs its real FTDI and GPIO port code
// unchanged.
//
// Read when loaded:
//   TESSIL_FAKE_CHIP     the part in the socket ("PIC18F45Q43", "PIC18F452"); unset or empty: an
//                        empty socket
//   TESSIL_FAKE_CHIP_STATE  a file holding the chip's memory (program memory, data EEPROM, user
//                        IDs, configuration bytes, raw, in that order): loaded when present,
//                        written each time the chip's supply goes off (read again then, so a
//                        test may set it after loading), so a test can look inside
//   TESSIL_FAKE_VALUES   the thirteen hardware values, comma-separated, when the programmer is
//                        wired other than seeded
//   TESSIL_FAKE_FTDI     "absent" (no adapter plugged in), "denied" or "busy"
//
// Time is the real monotonic clock plus the time the stand-ins model (a USB round trip, each
// bit-bang byte's period): never shorter than what really passed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>

#include "plugins/pic18icsp/model/eight_bit_chip.h"
#include "plugins/pic18icsp/model/four_bit_chip.h"
#include "plugins/pic18icsp/model/model_port.h"
#include "plugins/pic18icsp/wiring.h"
#include "tests/pic18icsp_port/standin.h"

namespace {

using namespace pic18icsp;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A chip model of either command set with its memories, in the state file's order: program
// memory, data EEPROM, user IDs, configuration bytes.
struct Socket {
  std::unique_ptr<model::ChipModel> chip;
  std::vector<std::span<std::uint8_t>> memories;
};

Socket MakeSocket(const std::string& part) {
  if (const auto spec = model::FindEightBitSpec(part)) {
    auto chip = std::make_unique<model::EightBitChip>(*spec);
    std::vector<std::span<std::uint8_t>> memories{chip->program, chip->eeprom, chip->user_id,
                                                  chip->config};
    return {std::move(chip), std::move(memories)};
  }
  if (const auto spec = model::FindChipSpec(part)) {
    auto chip = std::make_unique<model::FourBitChip>(*spec);
    std::vector<std::span<std::uint8_t>> memories{chip->program, chip->eeprom, chip->id,
                                                  chip->config};
    return {std::move(chip), std::move(memories)};
  }
  return {};
}

void Load(const Socket& socket, const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  for (const auto memory : socket.memories)
    in.read(reinterpret_cast<char*>(memory.data()), static_cast<std::streamsize>(memory.size()));
}

// Written beside and renamed over, so a test reading the file never sees half a chip.
void Save(const Socket& socket, const std::string& file) {
  const std::string part = file + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    for (const auto memory : socket.memories)
      out.write(reinterpret_cast<const char*>(memory.data()),
                static_cast<std::streamsize>(memory.size()));
  }
  std::rename(part.c_str(), file.c_str());
}

class RealTimeTarget : public standin::Target {
 public:
  RealTimeTarget(Socket socket, const model::Circuit& circuit)
      : socket_(std::move(socket)), chip_(socket_.chip.get()), circuit_(circuit) {
    if (chip_ && !Env("TESSIL_FAKE_CHIP_STATE").empty())
      Load(socket_, Env("TESSIL_FAKE_CHIP_STATE"));
  }

  void Set(std::uint32_t out) override {
    const bool powered = pins_.vdd;
    out_ = out;
    pins_ = circuit_.ToPins(out);
    if (!chip_) return;
    chip_->Drive(pins_, Now());
    if (powered && !pins_.vdd && !Env("TESSIL_FAKE_CHIP_STATE").empty())
      Save(socket_, Env("TESSIL_FAKE_CHIP_STATE"));
  }
  std::uint32_t Pins() override {
    const bool line = model::DataLine(pins_, chip_ ? chip_->Output(Now()) : std::nullopt);
    const std::uint32_t in = circuit_.pgd_in.mask;
    return (out_ & ~in) | (circuit_.InputPin(line) ? in : 0);
  }
  void Pass(std::chrono::nanoseconds time) override {
    modelled_ += time;
    if (chip_) chip_->Drive(pins_, Now());
  }

 private:
  model::SimTime Now() const { return std::chrono::steady_clock::now() - start_ + modelled_; }

  Socket socket_;
  model::ChipModel* chip_;
  model::Circuit circuit_;
  model::Pins pins_;
  std::uint32_t out_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::nanoseconds modelled_{0};
};

HardwareValues Values() {
  HardwareValues values = DefaultHardwareValues();
  std::istringstream text(Env("TESSIL_FAKE_VALUES"));
  std::string item;
  for (std::size_t i = 0; i < values.size() && std::getline(text, item, ','); ++i)
    values[i] = static_cast<std::uint32_t>(std::stoul(item, nullptr, 0));
  return values;
}

RealTimeTarget* g_target = nullptr;

__attribute__((constructor)) void Load() {
  const HardwareValues values = Values();
  g_target =
      new RealTimeTarget(MakeSocket(Env("TESSIL_FAKE_CHIP")), model::CircuitFromValues(values, 0));
  standin::Reset();
  standin::ftdi().target = g_target;
  standin::gpio().target = g_target;
  const std::string ftdi = Env("TESSIL_FAKE_FTDI");
  if (ftdi == "absent") standin::ftdi().plugged = false;
  if (ftdi == "denied") standin::ftdi().open_error = -4;
  if (ftdi == "busy") standin::ftdi().open_error = -5;
}

}  // namespace
