// Loaded with LD_PRELOAD over the real libftdi1 and libgpiod: the stand-ins' functions take their
// place, and the adapter's pins lead to an 8-bit-family chip model, so a program linked against
// the real libraries (the plug-in, or a test) runs its real FTDI and GPIO port code unchanged.
//
// Read when loaded:
//   TESSIL_FAKE_CHIP     the part in the socket ("PIC18F45Q43"); unset or empty: an empty socket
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
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "plugins/pic18icsp/model/eight_bit_chip.h"
#include "plugins/pic18icsp/model/model_port.h"
#include "plugins/pic18icsp/wiring.h"
#include "tests/pic18icsp_port/standin.h"

namespace {

using namespace pic18icsp;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The chip's memories, in the state file's order.
std::vector<std::vector<std::uint8_t>*> Memories(model::EightBitChip& chip) {
  return {&chip.program, &chip.eeprom, &chip.user_id, &chip.config};
}

void Load(model::EightBitChip& chip, const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  for (auto* memory : Memories(chip))
    in.read(reinterpret_cast<char*>(memory->data()), static_cast<std::streamsize>(memory->size()));
}

void Save(model::EightBitChip& chip, const std::string& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (auto* memory : Memories(chip))
    out.write(reinterpret_cast<const char*>(memory->data()),
              static_cast<std::streamsize>(memory->size()));
}

class RealTimeTarget : public standin::Target {
 public:
  RealTimeTarget(std::unique_ptr<model::EightBitChip> chip, const model::Circuit& circuit)
      : chip_(std::move(chip)), circuit_(circuit) {
    if (chip_ && !Env("TESSIL_FAKE_CHIP_STATE").empty())
      Load(*chip_, Env("TESSIL_FAKE_CHIP_STATE"));
  }

  void Set(std::uint32_t out) override {
    const bool powered = pins_.vdd;
    out_ = out;
    pins_ = circuit_.ToPins(out);
    if (!chip_) return;
    chip_->Drive(pins_, Now());
    if (powered && !pins_.vdd && !Env("TESSIL_FAKE_CHIP_STATE").empty())
      Save(*chip_, Env("TESSIL_FAKE_CHIP_STATE"));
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

  std::unique_ptr<model::EightBitChip> chip_;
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
  std::unique_ptr<model::EightBitChip> chip;
  if (const auto spec = model::FindEightBitSpec(Env("TESSIL_FAKE_CHIP")))
    chip = std::make_unique<model::EightBitChip>(*spec);
  const HardwareValues values = Values();
  g_target = new RealTimeTarget(std::move(chip), model::CircuitFromValues(values, 0));
  standin::Reset();
  standin::ftdi().target = g_target;
  standin::gpio().target = g_target;
  const std::string ftdi = Env("TESSIL_FAKE_FTDI");
  if (ftdi == "absent") standin::ftdi().plugged = false;
  if (ftdi == "denied") standin::ftdi().open_error = -4;
  if (ftdi == "busy") standin::ftdi().open_error = -5;
}

}  // namespace
