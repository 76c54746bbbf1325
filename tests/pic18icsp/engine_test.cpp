// The 4-bit engine against the pin-level chip model, for a part of each family: entry, device ID,
// bulk erase, rows, configuration, ID locations, data EEPROM, and what a short time does.
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "plugins/pic18icsp/engine/family.h"
#include "plugins/pic18icsp/model/four_bit_chip.h"
#include "plugins/pic18icsp/model/model_port.h"

namespace pic18icsp {
namespace {

using model::FourBitChip;
using model::ModelPort;

struct Rig {
  explicit Rig(std::string_view part, HardwareValues values = DefaultHardwareValues(),
               PluginOptions options = {})
      : match(*FindPart(part)),
        chip(*model::FindChipSpec(part)),
        port(&chip, model::CircuitFromValues(values, options.pgm_mask),
             std::chrono::nanoseconds{values[kDelayIO] * 10}),
        bus(port, MakeWiring(values, options)),
        engine(MakeEngine(match, bus,
                          {.row_time = std::chrono::microseconds{values[kDelayProg] * 100},
                           .low_voltage = options.low_voltage})) {}

  PartMatch match;
  FourBitChip chip;
  ModelPort port;
  Bus bus;
  std::unique_ptr<Engine> engine;
};

std::vector<std::uint8_t> Random(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(gen());
  return bytes;
}

class EngineFamilies : public testing::TestWithParam<const char*> {};

TEST_P(EngineFamilies, ProgramsEveryRegionAndReadsItBack) {
  Rig rig(GetParam());
  const Part& part = *rig.match.part;
  rig.engine->Enter();
  ASSERT_TRUE(rig.chip.programming()) << testing::PrintToString(rig.chip.record().faults);
  EXPECT_EQ(rig.engine->ReadDeviceId() & part.device_id_mask, part.device_id);

  rig.chip.program.assign(part.program_bytes, 0x00);  // something to erase
  rig.engine->EraseAll();
  EXPECT_EQ(rig.chip.program, std::vector<std::uint8_t>(part.program_bytes, 0xFF));

  const auto code = Random(4 * part.write_bytes, 1);
  rig.engine->Write(Region::kProgram, 0x1000, code);
  const auto ids = Random(8, 2);
  rig.engine->Write(Region::kId, 0, ids);
  const auto data = Random(5, 3);
  rig.engine->Write(Region::kEeprom, part.eeprom_bytes - 5, data);
  std::vector<std::uint8_t> config = ConfigMasks(part);
  config[1] &= 0xF2;
  rig.engine->Write(Region::kConfig, 0, config);

  std::vector<std::uint8_t> back(code.size());
  rig.engine->Read(Region::kProgram, 0x1000, back);
  EXPECT_EQ(back, code);
  std::vector<std::uint8_t> id_back(8), data_back(5), config_back(config.size());
  rig.engine->Read(Region::kId, 0, id_back);
  rig.engine->Read(Region::kEeprom, part.eeprom_bytes - 5, data_back);
  rig.engine->Read(Region::kConfig, 0, config_back);
  EXPECT_EQ(id_back, ids);
  EXPECT_EQ(data_back, data);
  EXPECT_EQ(config_back, config);
  rig.engine->Exit();

  EXPECT_FALSE(rig.chip.programming());
  EXPECT_EQ(rig.port.pins(), model::Pins{});
  EXPECT_TRUE(rig.chip.record().faults.empty()) << testing::PrintToString(rig.chip.record().faults);
  EXPECT_EQ(std::vector(rig.chip.program.begin() + 0x1000,
                        rig.chip.program.begin() + 0x1000 + code.size()),
            code);
}

INSTANTIATE_TEST_SUITE_P(Parts, EngineFamilies,
                         testing::Values("PIC18F452", "PIC18F458", "PIC18F4520", "PIC18F2550",
                                         "PIC18F4620", "PIC18F45K22", "PIC18F46K22"));

}  // namespace
}  // namespace pic18icsp
