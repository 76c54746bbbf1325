// Whole operations on the 8-bit families through the FTDI and GPIO ports, as the plug-in runs
// them: the port opened from the `Port` setting, "auto" identification, program and verify, the
// Test button's words, and the refusals.
#include <gtest/gtest.h>

#include <random>

#include "plugins/pic18icsp/lines.h"
#include "plugins/pic18icsp/model/eight_bit_chip.h"
#include "plugins/pic18icsp/port/adapter.h"
#include "plugins/pic18icsp/programmer.h"
#include "tests/pic18icsp8/chip_target.h"

namespace pic18icsp {
namespace {

using std::chrono::nanoseconds;

// An FTDI programmer wired straight: D0 clock, D1 data to the chip (through the resistor), D2
// MCLR/VPP, D4 the supply switch; D3 reads PGD.
HardwareValues FtdiValues() {
  auto v = DefaultHardwareValues();
  v[kClockMask] = 0x01, v[kDataToPicMask] = 0x02, v[kVppMask] = 0x04, v[kVccMask] = 0x10;
  v[kDataFromPicMask] = 0x08;
  for (auto i : {kClockInv, kDataFromPicInv, kDataToPicInv, kVppInv, kVccInv}) v[i] = 16;
  return v;
}

ChipMemory Sample(const Part& part) {
  std::mt19937 gen(11);
  ChipMemory m;
  m.program.assign(part.program_bytes, 0xFF);
  for (std::size_t i = 0; i < 3 * 256; ++i)
    m.program[0x1000 + i] = static_cast<std::uint8_t>(gen());
  m.eeprom.assign(part.eeprom_bytes, 0xFF);
  m.eeprom[5] = 0x42;
  m.id = {1, 2, 3, 4, 5, 6, 7, 8};
  m.config = ConfigMasks(part);  // unimplemented bits 0
  m.config[0] = 0xEC;
  return m;
}

struct FtdiBench {
  explicit FtdiBench(model::EightBitSpec spec, std::string device = "auto")
      : chip(std::move(spec)), target(chip, model::CircuitFromValues(FtdiValues(), 0)) {
    standin::Reset();
    standin::ftdi().target = &target;
    PluginOptions options;
    options.port = "ftdi";
    options.device = std::move(device);
    programmer.emplace(FtdiValues(), options, OpenConfiguredPort);
  }
  model::EightBitChip chip;
  model::ChipTarget target;
  std::optional<Programmer> programmer;
};

TEST(EightBitProgrammer, ProgramsAndVerifiesAQ43ThroughTheFtdiPort) {
  FtdiBench bench(*model::FindEightBitSpec("PIC18F45Q43"));
  Programmer::Identity identity;
  const Result found = bench.programmer->Identify(identity);
  ASSERT_EQ(found.outcome, Outcome::kDone) << found.message;
  EXPECT_EQ(DescribeTest(found, identity), "PIC18F45Q43, revision B1 (device ID 0x73E0)");

  const ChipMemory meant = Sample(*FindPart("PIC18F45Q43")->part);
  const Result programmed = bench.programmer->ProgramMemory(meant, {});
  EXPECT_EQ(programmed.outcome, Outcome::kDone) << programmed.message;
  EXPECT_EQ(bench.programmer->ProgramConfig(meant.config).outcome, Outcome::kDone);
  EXPECT_EQ(bench.programmer->ProgramId(meant.id).outcome, Outcome::kDone);
  EXPECT_EQ(bench.chip.program, meant.program);
  EXPECT_EQ(bench.chip.eeprom, meant.eeprom);
  EXPECT_EQ(bench.chip.config[0], 0xEC);

  ChipMemory read;
  EXPECT_EQ(bench.programmer->Read(read, {}).outcome, Outcome::kDone);
  EXPECT_EQ(read, meant);
  bench.programmer->Close();
  EXPECT_FALSE(bench.chip.programming());
  EXPECT_EQ(bench.chip.record().cut_short, 0);
  EXPECT_FALSE(standin::ftdi().open);
}

TEST(EightBitProgrammer, AnUnknownIdIsNamedAndNothingIsWritten) {
  FtdiBench bench(model::EightBitSpecOf("Q43", "PIC18F99Q99", 0x7FE0, 32768));
  const ChipMemory meant = Sample(*FindPart("PIC18F45Q43")->part);
  const Result result = bench.programmer->ProgramMemory(meant, {});
  EXPECT_EQ(result.outcome, Outcome::kNoChip);
  EXPECT_NE(result.message.find("0x7FE0"), std::string::npos) << result.message;
  EXPECT_EQ(bench.chip.record().writes + bench.chip.record().erases, 0);
}

TEST(EightBitProgrammer, AQ10IsReadButNotWritten) {
  FtdiBench bench(*model::FindEightBitSpec("PIC18F26Q10"));
  const Result result = bench.programmer->ProgramMemory(Sample(*FindPart("PIC18F26Q10")->part), {});
  EXPECT_NE(result.outcome, Outcome::kDone);
  EXPECT_NE(result.message.find("Nothing was written"), std::string::npos) << result.message;
  EXPECT_EQ(bench.chip.record().writes + bench.chip.record().erases, 0);
  std::array<std::uint8_t, 8> id{};
  EXPECT_EQ(bench.programmer->ReadId(id).outcome, Outcome::kDone);  // reading is allowed
}

TEST(EightBitProgrammer, NamedPartsWithoutConfirmedDataAreRefusedWithTheReason) {
  FtdiBench bench(*model::FindEightBitSpec("PIC18F26Q43"), "PIC18F47K42");
  Programmer::Identity identity;
  const Result result = bench.programmer->Identify(identity);
  EXPECT_EQ(result.outcome, Outcome::kWrongPart);
  EXPECT_NE(result.message.find("K42"), std::string::npos) << result.message;
  EXPECT_EQ(bench.chip.record().entries, 0);
}

TEST(EightBitProgrammer, APortSettingThatNamesNoPortSaysWhatWouldDo) {
  PluginOptions options;
  options.port = "usb:1";
  Programmer programmer(FtdiValues(), options, OpenConfiguredPort);
  const Result result = programmer.CheckPort();
  EXPECT_EQ(result.outcome, Outcome::kNoPort);
  EXPECT_NE(result.message.find("gpio:CHIP"), std::string::npos);
}

TEST(EightBitProgrammer, IdentifiesAndProgramsAQ84ThroughGpio) {
  standin::Reset();
  auto values = DefaultHardwareValues();
  values[kClockMask] = 1u << 11, values[kDataToPicMask] = 1u << 10, values[kVppMask] = 1u << 22;
  values[kVccMask] = 1u << 23, values[kDataFromPicMask] = 1u << 9;
  for (auto i : {kClockInv, kDataFromPicInv, kDataToPicInv, kVppInv, kVccInv}) values[i] = 16;
  model::EightBitChip chip(*model::FindEightBitSpec("PIC18F46Q84"));
  model::ChipTarget target(chip, model::CircuitFromValues(values, 0));
  standin::gpio().target = &target;
  PluginOptions options;
  options.port = "gpio:gpiochip0";
  // The GPIO port's steps pass on the model's clock instead of in real time.
  const PortOpener opener = [&](const HardwareValues& v, const PluginOptions& o, nanoseconds step) {
    return OpenAdapterPort(*ParsePortName(o.port), MakeWiring(v, o), step,
                           [&](nanoseconds time) { target.Pass(time); });
  };
  Programmer programmer(values, options, opener);
  Programmer::Identity identity;
  const Result found = programmer.Identify(identity);
  EXPECT_EQ(DescribeTest(found, identity), "PIC18F46Q84, revision A0 (device ID 0xA301)");
  // The whole memory went through the FTDI port above; here the smaller regions, through GPIO.
  const std::array<std::uint8_t, 8> id{8, 7, 6, 5, 4, 3, 2, 1};
  EXPECT_EQ(programmer.BulkErase().outcome, Outcome::kDone);
  EXPECT_EQ(programmer.ProgramId(id).outcome, Outcome::kDone);
  std::vector<std::uint8_t> config(35, 0xFF);
  config[3] = 0x5A;
  EXPECT_EQ(programmer.ProgramConfig(config).outcome, Outcome::kDone);
  EXPECT_EQ(chip.config[3], 0x5A);
  EXPECT_EQ(chip.user_id[0], 8);
  programmer.Close();
  EXPECT_TRUE(standin::gpio().requested.empty());
}

}  // namespace
}  // namespace pic18icsp
