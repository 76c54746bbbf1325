// Whole operations through the pin-level model: what a user meets at the chip (a failing cell, a
// protected chip, the wrong part, no chip, a cable pulled, a cancel), and the lines left safe after
// each.
#include "plugins/pic18icsp/programmer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "plugins/pic18icsp/engine/four_bit.h"
#include "plugins/pic18icsp/model/four_bit_chip.h"
#include "plugins/pic18icsp/model/model_port.h"

namespace pic18icsp {
namespace {

using model::FourBitChip;
using model::ModelPort;
using testing::HasSubstr;

// A programmer whose port leads to `chip` (or to an empty socket), wired as the values say.
struct Bench {
  explicit Bench(const char* chip_name, HardwareValues values = DefaultHardwareValues(),
                 PluginOptions options = {})
      : chip(chip_name ? std::make_unique<FourBitChip>(*model::FindChipSpec(chip_name)) : nullptr),
        programmer(
            values, options,
            [this](const HardwareValues& v, const PluginOptions& o, std::chrono::nanoseconds step) {
              auto p = std::make_unique<ModelPort>(chip.get(),
                                                   model::CircuitFromValues(v, o.pgm_mask), step);
              port = p.get();
              ++opened;
              if (configure_port) configure_port(*p);
              return p;
            }) {}

  // The lines as the chip would see them after the last step: all safe.
  bool LinesSafe() const {
    const HardwareValues& v = programmer.values();
    return model::CircuitFromValues(v, programmer.options().pgm_mask).ToPins(port->last_out()) ==
           model::Pins{};
  }
  std::string Faults() const { return chip ? testing::PrintToString(chip->record().faults) : ""; }

  std::unique_ptr<FourBitChip> chip;
  ModelPort* port = nullptr;
  int opened = 0;
  std::function<void(ModelPort&)> configure_port;
  Programmer programmer;
};

ChipMemory Sample(const Part& part, unsigned seed) {
  std::mt19937 gen(seed);
  ChipMemory m;
  m.program.assign(part.program_bytes, 0xFF);
  // A few scattered rows and a run at the end: blank rows in between are skipped.
  for (std::uint32_t at : {0u, 0x40u, 0x1234u, part.program_bytes - 200})
    for (std::uint32_t i = 0; i < 100; ++i) m.program[at + i] = static_cast<std::uint8_t>(gen());
  m.eeprom.assign(part.eeprom_bytes, 0xFF);
  m.eeprom[0] = 0x12;
  m.eeprom[part.eeprom_bytes - 1] = 0x34;
  m.id = {1, 2, 3, 4, 5, 6, 7, 8};
  m.config = ConfigMasks(part);
  m.config[1] &= 0xF2;  // another oscillator
  return m;
}

class EveryFamily : public testing::TestWithParam<const char*> {};

TEST_P(EveryFamily, ProgramsVerifiesAndReadsBackWhatWasWritten) {
  Bench bench(GetParam());
  const Part& part = *FindPart(GetParam())->part;
  const ChipMemory meant = Sample(part, 7);
  bench.chip->program.assign(part.program_bytes, 0x00);  // an old program to erase

  std::size_t last_done = 0, last_total = 0;
  const Progress progress = [&](std::size_t done, std::size_t total) {
    EXPECT_GE(done, last_done);
    last_done = done;
    last_total = total;
    return true;
  };
  EXPECT_EQ(bench.programmer.ProgramMemory(meant, progress).outcome, Outcome::kDone)
      << bench.Faults();
  EXPECT_EQ(last_done, last_total);
  EXPECT_EQ(bench.programmer.ProgramConfig(meant.config).outcome, Outcome::kDone) << bench.Faults();
  EXPECT_EQ(bench.programmer.ProgramId(meant.id).outcome, Outcome::kDone) << bench.Faults();
  EXPECT_TRUE(bench.LinesSafe());

  ChipMemory read;
  EXPECT_EQ(bench.programmer.Read(read, {}).outcome, Outcome::kDone);
  EXPECT_EQ(read, meant);
  EXPECT_EQ(bench.chip->program, meant.program);
  EXPECT_EQ(bench.chip->eeprom, meant.eeprom);
  EXPECT_TRUE(bench.chip->record().faults.empty()) << bench.Faults();
  EXPECT_TRUE(bench.LinesSafe());
  EXPECT_EQ(bench.opened, 1);  // the port stays claimed between operations
}

// One part of each family, with the largest rows and EEPROM among them; the engine tests cover
// the other parts.
INSTANTIATE_TEST_SUITE_P(Parts, EveryFamily,
                         testing::Values("PIC18F452", "PIC18F4620", "PIC18F46K22"));

TEST(Programmer, AFailingCellFailsVerificationAndNamesTheAddress) {
  Bench bench("PIC18F4520");
  bench.chip->StickBits(0x1240, 0x81);
  const Result result =
      bench.programmer.ProgramMemory(Sample(*FindPart("PIC18F4520")->part, 1), {});
  EXPECT_EQ(result.outcome, Outcome::kVerifyFailed);
  EXPECT_THAT(result.message, HasSubstr("0x001240"));
  EXPECT_TRUE(bench.LinesSafe());
}

TEST(Programmer, ACodeProtectedChipReadsAsZerosUntilABulkErase) {
  Bench bench("PIC18F452");
  bench.chip->program.assign(0x8000, 0x5A);
  bench.chip->config[8] = 0x00;  // CP0-CP3 programmed
  bench.chip->config[9] = 0x40;  // CPD programmed, CPB not

  std::vector<std::uint8_t> config;
  EXPECT_EQ(bench.programmer.ReadConfig(config).outcome, Outcome::kLocked);
  ChipMemory read;
  EXPECT_EQ(bench.programmer.Read(read, {}).outcome, Outcome::kDone);
  EXPECT_EQ(read.program[0x100], 0x5A);   // the boot block is not protected
  EXPECT_EQ(read.program[0x2000], 0x00);  // block 1 is
  EXPECT_EQ(read.eeprom[0], 0x00);

  EXPECT_EQ(bench.programmer.BulkErase().outcome, Outcome::kDone);
  EXPECT_EQ(bench.programmer.ReadConfig(config).outcome, Outcome::kDone);
  EXPECT_EQ(bench.programmer.Read(read, {}).outcome, Outcome::kBlank);
}

TEST(Programmer, TheChosenPartMustBeTheOneInTheSocket) {
  PluginOptions options;
  options.device = "PIC18F452";
  Bench wrong("PIC18F4520", DefaultHardwareValues(), options);
  Programmer::Identity identity;
  const Result result = wrong.programmer.Identify(identity);
  EXPECT_EQ(result.outcome, Outcome::kWrongPart);
  EXPECT_THAT(result.message, HasSubstr("PIC18F4520"));
  EXPECT_TRUE(wrong.LinesSafe());

  Bench any("PIC18F45K22");  // "auto"
  ASSERT_EQ(any.programmer.Identify(identity).outcome, Outcome::kDone);
  EXPECT_EQ(identity.part->part->name, "PIC18F45K22");
  EXPECT_EQ(identity.device_id, 0x5503);
  EXPECT_EQ(any.programmer.ImagePart().part->name, "PIC18F45K22");

  options.device = "PIC18F9999";
  Bench unknown("PIC18F452", DefaultHardwareValues(), options);
  EXPECT_EQ(unknown.programmer.Identify(identity).outcome, Outcome::kWrongPart);
}

TEST(Programmer, AnEmptySocketIsNoChipWhicheverWayTheInputIsWired) {
  for (std::uint32_t inversion : {16u, 32u}) {
    HardwareValues values = DefaultHardwareValues();
    values[kDataFromPicInv] = inversion;
    Bench bench(nullptr, values);
    Programmer::Identity identity;
    const Result result = bench.programmer.Identify(identity);
    EXPECT_EQ(result.outcome, Outcome::kNoChip);
    EXPECT_THAT(result.message, HasSubstr("No chip answers"));
    EXPECT_TRUE(bench.LinesSafe());
  }
}

TEST(Programmer, ACablePulledMidWriteFailsVerificationAndTheNextRunWorks) {
  Bench bench("PIC18F2520");
  // Out in the middle of the rows: the chip loses power, the input floats high.
  bench.configure_port = [&](ModelPort& port) {
    if (bench.opened == 1) port.PullCableAfter(6000);
  };
  const ChipMemory meant = Sample(*FindPart("PIC18F2520")->part, 3);
  const Result pulled = bench.programmer.ProgramMemory(meant, {});
  EXPECT_EQ(pulled.outcome, Outcome::kVerifyFailed);
  EXPECT_FALSE(bench.chip->programming());
  EXPECT_NE(bench.chip->program, meant.program);

  bench.programmer.Close();  // plugged back in: the next operation opens the port afresh
  EXPECT_EQ(bench.programmer.ProgramMemory(meant, {}).outcome, Outcome::kDone) << bench.Faults();
  EXPECT_EQ(bench.chip->program, meant.program);
}

TEST(Programmer, APortThatFailsIsReportedAndReopenedNextTime) {
  Bench bench("PIC18F2520");
  bench.configure_port = [&](ModelPort& port) {
    if (bench.opened == 1) port.FailAfter(5000);
  };
  const ChipMemory meant = Sample(*FindPart("PIC18F2520")->part, 3);
  const Result failed = bench.programmer.ProgramMemory(meant, {});
  EXPECT_EQ(failed.outcome, Outcome::kNoPort);
  EXPECT_THAT(failed.message, HasSubstr("stopped answering"));
  EXPECT_EQ(bench.programmer.ProgramMemory(meant, {}).outcome, Outcome::kDone);
  EXPECT_EQ(bench.opened, 2);
}

TEST(Programmer, ACancelStopsWithTheLinesSafe) {
  Bench bench("PIC18F45K22");
  int calls = 0;
  const Result result =
      bench.programmer.ProgramMemory(Sample(*FindPart("PIC18F45K22")->part, 2),
                                     [&](std::size_t, std::size_t) { return ++calls < 10; });
  EXPECT_EQ(result.outcome, Outcome::kCancelled);
  EXPECT_FALSE(bench.chip->programming());
  EXPECT_TRUE(bench.LinesSafe());
  ChipMemory read;
  EXPECT_EQ(bench.programmer.Read(read, [](std::size_t done, std::size_t) { return done < 4096; })
                .outcome,
            Outcome::kCancelled);
}

TEST(Programmer, AWriteGivenLessThanTheChipNeedsFailsAsTheSiliconWould) {
  // The same engine with its row time cut below the chip's: the model refuses the short rows.
  FourBitProtocol hasty = *static_cast<const FourBitProtocol*>(kFamily2xxx4xxx.protocol);
  hasty.p9_row_write = std::chrono::microseconds{400};
  const Family family{"hasty",
                      "",
                      kFamily2xxx4xxx.parts,
                      true,
                      kFamily2xxx4xxx.min_step,
                      kFamily2xxx4xxx.make_engine,
                      kFamily2xxx4xxx.code_protected,
                      &hasty};
  FourBitChip chip(*model::FindChipSpec("PIC18F2520"));
  ModelPort port(&chip, model::CircuitFromValues(DefaultHardwareValues(), 0),
                 std::chrono::nanoseconds{2550});
  Bus bus(port, MakeWiring(DefaultHardwareValues(), {}));
  const Part& part = *FindPart("PIC18F2520")->part;
  auto engine = family.make_engine(family, part, bus, {.row_time = std::chrono::microseconds{0}});
  engine->Enter();
  const std::vector<std::uint8_t> row(32, 0x00);
  engine->Write(Region::kProgram, 0, row);
  engine->Exit();
  EXPECT_EQ(chip.program[0], 0xFF);
  EXPECT_THAT(chip.record().faults, testing::Contains(HasSubstr("less than")));
}

TEST(Programmer, AnyWiringOfTheLinesWorksWhenTheSettingsDescribeIt) {
  HardwareValues values = DefaultHardwareValues();
  // Every line moved and every inversion flipped; the fastest DelayIO is held to the part's clock.
  values[kClockMask] = 0x10;
  values[kDataToPicMask] = 0x20;
  values[kVppMask] = 0x40;
  values[kVccMask] = 0x01;
  values[kDataFromPicMask] = 0x40;
  for (auto i : {kClockInv, kDataFromPicInv, kDataToPicInv, kVppInv, kVccInv})
    values[i] = values[i] == 32 ? 16 : 32;
  values[kDelayIO] = 1;
  Bench bench("PIC18F2550", values);
  const ChipMemory meant = Sample(*FindPart("PIC18F2550")->part, 9);
  EXPECT_EQ(bench.programmer.ProgramMemory(meant, {}).outcome, Outcome::kDone) << bench.Faults();
  EXPECT_TRUE(bench.chip->record().faults.empty()) << bench.Faults();
  EXPECT_TRUE(bench.LinesSafe());
}

TEST(Programmer, LowVoltageEntryUsesPgmAndNeedsTheLvpBit) {
  PluginOptions options;
  options.low_voltage = true;
  options.pgm_mask = 0x10;
  Bench bench("PIC18F4520", DefaultHardwareValues(), options);
  Programmer::Identity identity;
  EXPECT_EQ(bench.programmer.Identify(identity).outcome, Outcome::kDone) << bench.Faults();
  EXPECT_TRUE(bench.LinesSafe());

  bench.chip->config[6] &= ~0x04;  // LVP off: only high voltage gets in
  EXPECT_EQ(bench.programmer.Identify(identity).outcome, Outcome::kNoChip);
  EXPECT_THAT(bench.chip->record().faults, testing::Contains(HasSubstr("LVP bit off")));
}

TEST(Programmer, RunTargetLeavesOnlyTheSupplyOn) {
  Bench bench("PIC18F452");
  EXPECT_EQ(bench.programmer.RunTarget().outcome, Outcome::kDone);
  EXPECT_EQ(bench.port->pins(), (model::Pins{.vdd = true}));
  bench.programmer.Safe();
  EXPECT_TRUE(bench.LinesSafe());
}

}  // namespace
}  // namespace pic18icsp

namespace pic18icsp {
namespace {

TEST(Programmer, APartTheCheckRefusesIsNeitherReadNorWritten) {
  Bench bench("PIC18F452");
  bench.programmer.SetPartCheck([](const PartMatch& part) -> std::optional<std::string> {
    if (part.part->name == "PIC18F452") return "not held by the images";
    return std::nullopt;
  });
  const ChipMemory meant = Sample(*FindPart("PIC18F452")->part, 4);
  const Result result = bench.programmer.ProgramMemory(meant, {});
  EXPECT_EQ(result.outcome, Outcome::kWrongPart);
  EXPECT_EQ(result.message, "not held by the images");
  EXPECT_EQ(bench.chip->program, std::vector<std::uint8_t>(0x8000, 0xFF));
  EXPECT_TRUE(bench.LinesSafe());
}

}  // namespace
}  // namespace pic18icsp
