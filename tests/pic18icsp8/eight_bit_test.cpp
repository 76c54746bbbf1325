// The 8-bit engine against the pin-level chip model, for parts of each family: identification,
// every region written and read back, bulk erase, the timing the model holds the engine to,
// low-voltage entry, code protection, a failing cell, a part the catalogue lacks, and the same
// through the FTDI and GPIO ports. Identification across both command sets, and the proof that
// the 8-bit probe writes nothing to a 4-bit chip.
#include "plugins/pic18icsp/engine/eight_bit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "plugins/pic18icsp/engine/family.h"
#include "plugins/pic18icsp/engine/identify.h"
#include "plugins/pic18icsp/model/eight_bit_chip.h"
#include "plugins/pic18icsp/model/four_bit_chip.h"
#include "plugins/pic18icsp/model/model_port.h"
#include "plugins/pic18icsp/port/ftdi_port.h"
#include "plugins/pic18icsp/port/gpio_port.h"
#include "tests/pic18icsp8/chip_target.h"

namespace pic18icsp {
namespace {

using model::EightBitChip;
using model::ModelPort;
using std::chrono::nanoseconds;

nanoseconds StepOf(const HardwareValues& values) {
  return nanoseconds{values[kDelayIO] * 10};
}

EngineSettings SettingsOf(const HardwareValues& values, const PluginOptions& options) {
  return {.row_time = std::chrono::microseconds{values[kDelayProg] * 100},
          .low_voltage = options.low_voltage};
}

// The seeded parallel-port programmer (inverted clock and data) and a chip in its socket.
struct Rig {
  explicit Rig(model::EightBitSpec spec, HardwareValues values = DefaultHardwareValues(),
               PluginOptions options = {})
      : chip(std::move(spec)),
        port(&chip, model::CircuitFromValues(values, options.pgm_mask), StepOf(values)),
        bus(port, MakeWiring(values, options)),
        settings(SettingsOf(values, options)) {}

  std::unique_ptr<Engine> MakeFor(std::string_view part) {
    return MakeEngine(*FindPart(part), bus, settings);
  }

  EightBitChip chip;
  ModelPort port;
  Bus bus;
  EngineSettings settings;
};

model::EightBitSpec Spec(std::string_view name) {
  return *model::FindEightBitSpec(name);
}

std::vector<std::uint8_t> Random(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(gen());
  return bytes;
}

class EightBitFamilies : public testing::TestWithParam<const char*> {};

TEST_P(EightBitFamilies, AreIdentifiedWithTheirRevision) {
  Rig rig(Spec(GetParam()));
  const auto identity = Identify(rig.bus, rig.settings);
  ASSERT_TRUE(identity);
  EXPECT_TRUE(identity->eight_bit);
  ASSERT_TRUE(identity->match);
  EXPECT_EQ(identity->match->part->name, GetParam());
  EXPECT_EQ(Describe(*identity).rfind(std::string(GetParam()) + ", revision ", 0), 0u);
  EXPECT_FALSE(rig.chip.programming());
  EXPECT_EQ(rig.port.pins(), model::Pins{});  // every line safe
  EXPECT_EQ(rig.chip.record().commands, (std::vector<std::uint8_t>{0x80, 0xFE, 0x80, 0xFE}));
}

INSTANTIATE_TEST_SUITE_P(Parts, EightBitFamilies,
                         testing::Values("PIC18F26Q10", "PIC18F47Q10", "PIC18F26Q43", "PIC18F45Q43",
                                         "PIC18F46Q84"));

class WritableFamilies : public testing::TestWithParam<const char*> {};

TEST_P(WritableFamilies, ProgramEveryRegionAndReadItBack) {
  Rig rig(Spec(GetParam()));
  const Part& part = *FindPart(GetParam())->part;
  auto engine = rig.MakeFor(GetParam());
  engine->Enter();
  ASSERT_TRUE(rig.chip.programming());
  EXPECT_EQ(engine->ReadDeviceId(), part.device_id);

  rig.chip.program.assign(part.program_bytes, 0x00);
  rig.chip.eeprom.assign(part.eeprom_bytes, 0x00);
  engine->EraseAll();
  EXPECT_EQ(rig.chip.program, std::vector<std::uint8_t>(part.program_bytes, 0xFF));

  auto code = Random(3 * part.write_bytes, 1);
  code[10] = code[11] = 0xFF;  // an erased word in the middle is skipped, not written
  engine->Write(Region::kProgram, 0x400, code);
  const auto ids = Random(8, 2);
  engine->Write(Region::kId, 0, ids);
  auto config = std::vector<std::uint8_t>(part.config.size(), 0xFF);
  config[0] = 0xEC;
  config[1] = 0x7F;
  engine->Write(Region::kConfig, 0, config);
  const auto data = Random(4, 3);
  engine->Write(Region::kEeprom, 64, data);

  std::vector<std::uint8_t> back(code.size());
  engine->Read(Region::kProgram, 0x400, back);
  EXPECT_EQ(back, code);
  std::vector<std::uint8_t> odd(3);
  engine->Read(Region::kProgram, 0x401, odd);  // reads need not start on a word
  EXPECT_TRUE(std::equal(odd.begin(), odd.end(), code.begin() + 1));
  std::vector<std::uint8_t> id_back(8), config_back(config.size()), data_back(4);
  engine->Read(Region::kId, 0, id_back);
  engine->Read(Region::kConfig, 0, config_back);
  engine->Read(Region::kEeprom, 64, data_back);
  EXPECT_EQ(id_back, ids);
  EXPECT_EQ(config_back, config);
  EXPECT_EQ(data_back, data);
  engine->Exit();

  EXPECT_TRUE(std::equal(code.begin(), code.end(), rig.chip.program.begin() + 0x400));
  EXPECT_EQ(rig.chip.record().cut_short, 0);
  EXPECT_EQ(rig.chip.record().misframed, 0);
  EXPECT_EQ(rig.port.pins(), model::Pins{});
}

INSTANTIATE_TEST_SUITE_P(Parts, WritableFamilies,
                         testing::Values("PIC18F26Q43", "PIC18F45Q43", "PIC18F46Q84"));

TEST(EightBitEngine, AQ10IsReadButNeverWrittenOrErased) {
  Rig rig(Spec("PIC18F26Q10"));
  rig.chip.program[0] = 0x12;
  auto engine = rig.MakeFor("PIC18F26Q10");
  engine->Enter();
  std::vector<std::uint8_t> word(2);
  engine->Read(Region::kProgram, 0, word);
  EXPECT_EQ(word[0], 0x12);
  const std::vector<std::uint8_t> row(256, 0);
  EXPECT_THROW(engine->Write(Region::kProgram, 0, row), EngineError);
  EXPECT_THROW(engine->EraseAll(), EngineError);
  engine->Exit();
  EXPECT_EQ(rig.chip.record().writes + rig.chip.record().erases, 0);
}

TEST(EightBitEngine, LowVoltageEntryNeedsTheKeyAndTheLvpBit) {
  PluginOptions lv;
  lv.low_voltage = true;
  Rig rig(Spec("PIC18F26Q43"), DefaultHardwareValues(), lv);
  EXPECT_TRUE(ProbeEightBit(rig.bus, rig.settings));
  EXPECT_EQ(rig.chip.record().entries, 1);
  EXPECT_TRUE(Identify(rig.bus, rig.settings));  // after the 4-bit way, which finds nothing
  const int entries = rig.chip.record().entries;

  rig.chip.lvp_enabled = false;
  EXPECT_FALSE(ProbeEightBit(rig.bus, rig.settings));
  EXPECT_EQ(rig.chip.record().entries, entries);
}

TEST(EightBitEngine, AFasterClockStillWaitsEveryDocumentedTime) {
  // DelayIO 10 (100 ns steps): the waits become many more steps; none is cut short.
  auto values = DefaultHardwareValues();
  values[kDelayIO] = 10;
  Rig rig(Spec("PIC18F26Q43"), values);
  auto engine = rig.MakeFor("PIC18F26Q43");
  engine->Enter();
  const auto code = Random(256, 4);
  engine->Write(Region::kProgram, 0, code);
  std::vector<std::uint8_t> back(256);
  engine->Read(Region::kProgram, 0, back);
  engine->Exit();
  EXPECT_EQ(back, code);
  EXPECT_EQ(rig.chip.record().cut_short, 0);
  EXPECT_EQ(rig.chip.record().misframed, 0);
}

TEST(EightBitEngine, APortWithoutAStepTimeHoldsInstead) {
  // A port that promises no step time gets Holds for the waits: slower, never too short.
  struct Unclocked : Port {
    explicit Unclocked(ModelPort& inner) : inner(inner) {}
    std::vector<bool> Run(std::span<const Step> steps) override { return inner.Run(steps); }
    void Hold(std::chrono::microseconds t) override {
      ++holds;
      inner.Hold(t);
    }
    ModelPort& inner;
    int holds = 0;
  };
  Rig rig(Spec("PIC18F26Q43"));
  Unclocked port(rig.port);
  Bus bus(port, MakeWiring(DefaultHardwareValues(), {}));
  auto engine = MakeEngine(*FindPart("PIC18F26Q43"), bus, rig.settings);
  engine->Enter();
  std::vector<std::uint8_t> row(256, 0xFF);
  const auto code = Random(16, 5);
  std::ranges::copy(code, row.begin());
  engine->Write(Region::kProgram, 0, row);
  std::vector<std::uint8_t> back(16);
  engine->Read(Region::kProgram, 0, back);
  engine->Exit();
  EXPECT_EQ(back, code);
  EXPECT_GE(port.holds, 8);  // one per word at least
  EXPECT_EQ(rig.chip.record().cut_short, 0);
}

TEST(EightBitEngine, AFailingCellShowsInTheReadBack) {
  Rig rig(Spec("PIC18F26Q43"));
  rig.chip.failing_word = 0x10;
  auto engine = rig.MakeFor("PIC18F26Q43");
  engine->Enter();
  const auto code = Random(256, 6);
  engine->Write(Region::kProgram, 0, code);
  std::vector<std::uint8_t> back(256);
  engine->Read(Region::kProgram, 0, back);
  engine->Exit();
  for (std::size_t i = 0; i < back.size(); ++i)
    EXPECT_EQ(back[i] == code[i], i / 2 != 8 || code[i] == 0xFF) << i;
}

// Code protection is the configuration bit each family's data sheet names, 0 when on: what the
// plug-in judges from the configuration is what the chip does with it.
struct ProtectionCase {
  const char* part;
  std::size_t byte;
  std::uint8_t value;
  bool program, eeprom;  // which memory it hides
  bool erasable;         // the family's bulk erase is sent
};

class CodeProtection : public testing::TestWithParam<ProtectionCase> {};

TEST_P(CodeProtection, TheConfigurationBitHidesMemoryUntilTheBulkErase) {
  const auto& c = GetParam();
  Rig rig(Spec(c.part));
  const PartMatch match = *FindPart(c.part);
  const auto judged = [&](const std::vector<std::uint8_t>& config) {
    return match.family->code_protected(*match.part, config);
  };
  EXPECT_FALSE(judged(rig.chip.config));  // erased: nothing protected
  rig.chip.program[0] = 0x12;
  rig.chip.eeprom[0] = 0x34;
  rig.chip.config[c.byte] = c.value;
  auto engine = MakeEngine(match, rig.bus, rig.settings);
  engine->Enter();
  std::vector<std::uint8_t> word(2), byte(1), config(match.part->config.size());
  engine->Read(Region::kConfig, 0, config);
  EXPECT_TRUE(judged(config));
  engine->Read(Region::kProgram, 0, word);
  engine->Read(Region::kEeprom, 0, byte);
  EXPECT_EQ(word[0], c.program ? 0x00 : 0x12);
  EXPECT_EQ(byte[0], c.eeprom ? 0x00 : 0x34);
  EXPECT_EQ(engine->ReadDeviceId(), match.part->device_id);  // the IDs stay readable
  if (c.erasable) {
    engine->EraseAll();
    engine->Read(Region::kProgram, 0, word);
    engine->Read(Region::kConfig, 0, config);
    EXPECT_EQ(word, (std::vector<std::uint8_t>{0xFF, 0xFF}));
    EXPECT_FALSE(judged(config));
  }
  engine->Exit();
  EXPECT_EQ(rig.chip.program_protected(), c.program && !c.erasable);
}

INSTANTIATE_TEST_SUITE_P(Families, CodeProtection,
                         testing::Values(ProtectionCase{"PIC18F26Q43", 9, 0xFE, true, true, true},
                                         ProtectionCase{"PIC18F46Q84", 9, 0xFE, true, true, true},
                                         ProtectionCase{"PIC18F26Q10", 8, 0xFE, true, false, false},
                                         ProtectionCase{"PIC18F47Q10", 8, 0xFD, false, true,
                                                        false}),
                         [](const testing::TestParamInfo<ProtectionCase>& info) {
                           return std::string(info.param.part);
                         });

TEST(EightBitEngine, APulledCableLeavesAWriteUndone) {
  Rig rig(Spec("PIC18F26Q43"));
  auto engine = rig.MakeFor("PIC18F26Q43");
  engine->Enter();
  rig.port.PullCableAfter(100);
  engine->Write(Region::kProgram, 0, Random(256, 7));
  engine->Exit();
  EXPECT_FALSE(rig.chip.programming());
  EXPECT_EQ(rig.chip.record().writes, 0);
}

TEST(EightBitEngine, RequestsOutsideThePartAreRefused) {
  Rig rig(Spec("PIC18F45Q43"));
  auto engine = rig.MakeFor("PIC18F45Q43");
  std::vector<std::uint8_t> two(2);
  EXPECT_THROW(engine->Read(Region::kProgram, 32768, two), EngineError);
  EXPECT_THROW(engine->Write(Region::kProgram, 1, std::vector<std::uint8_t>(256)), EngineError);
  EXPECT_EQ(rig.port.counts().steps, 0u);
}

TEST(Identification, NoChipIsNoAnswer) {
  ModelPort port(nullptr, model::CircuitFromValues(DefaultHardwareValues(), 0), nanoseconds{2550});
  Bus bus(port, MakeWiring(DefaultHardwareValues(), {}));
  EXPECT_FALSE(Identify(bus, {}));
  EXPECT_EQ(port.pins(), model::Pins{});
}

TEST(Identification, AnUnknownPartIsNamedByItsIdAndRefused) {
  Rig rig(model::EightBitSpecOf("Q43", "PIC18F99Q99", 0x7FE0, 32768));
  const auto identity = Identify(rig.bus, rig.settings);
  ASSERT_TRUE(identity);
  EXPECT_FALSE(identity->match);
  EXPECT_EQ(Describe(*identity), "an unknown part with device ID 0x7FE0, revision B1");
  EXPECT_NE(Refusal(*identity)->find("0x7FE0"), std::string::npos);
  EXPECT_EQ(rig.chip.record().writes + rig.chip.record().erases, 0);
}

TEST(Identification, AQ10IsNamedButRefusedForWriting) {
  Rig rig(Spec("PIC18F47Q10"));
  const auto identity = Identify(rig.bus, rig.settings);
  ASSERT_TRUE(identity);
  EXPECT_NE(Refusal(*identity)->find("PIC18F47Q10 can be read"), std::string::npos);
  EXPECT_FALSE(Refusal(Identity{0x7420, 0xA041, true, FindPart("PIC18F26Q43")}));
}

TEST(Identification, TheFourBitProbeIsNothingToAnEightBitChip) {
  // "auto" asks with the 4-bit commands first. On an 8-bit chip that stream decodes to no command
  // of the 8-bit set, whatever its TENTH (here taken as none, so every bit is decoded), and at the
  // seeded clock or the fastest: nothing is written, erased, or even read.
  for (unsigned delay_io : {255u, 1u}) {
    auto values = DefaultHardwareValues();
    values[kDelayIO] = delay_io;
    Rig rig(Spec("PIC18F26Q43"), values);
    rig.chip.entry_hold = nanoseconds{0};
    rig.chip.program.assign(rig.chip.program.size(), 0x5A);
    auto engine = MakeEngine(*FindPart("PIC18F4520"), rig.bus, {});
    engine->Enter();
    EXPECT_EQ(engine->ReadDeviceId(), 0xFFFF);  // no answer: the line stays released
    engine->Exit();
    ASSERT_FALSE(rig.chip.record().commands.empty());
    for (std::uint8_t c : rig.chip.record().commands)
      EXPECT_TRUE(c != 0x80 && c != 0x18 && c != 0xF0 && c != 0xF8 && (c & ~0x02) != 0xFC &&
                  (c & ~0x20) != 0xC0)
          << static_cast<int>(c);
    EXPECT_EQ(rig.chip.record().writes + rig.chip.record().erases, 0);
    EXPECT_EQ(rig.chip.program, std::vector<std::uint8_t>(rig.chip.program.size(), 0x5A));

    // Then the 8-bit probe finds it.
    const auto identity = Identify(rig.bus, rig.settings);
    ASSERT_TRUE(identity);
    EXPECT_TRUE(identity->eight_bit);
    EXPECT_EQ(identity->match->part->name, "PIC18F26Q43");
  }
}

TEST(Identification, AFourBitPartIsFoundWithoutAnEightBitProbe) {
  model::FourBitChip chip(*model::FindChipSpec("PIC18F4520"));
  ModelPort port(&chip, model::CircuitFromValues(DefaultHardwareValues(), 0), nanoseconds{2550});
  Bus bus(port, MakeWiring(DefaultHardwareValues(), {}));
  const auto identity = Identify(bus, {});
  ASSERT_TRUE(identity);
  EXPECT_FALSE(identity->eight_bit);
  ASSERT_TRUE(identity->match);
  EXPECT_EQ(identity->match->part->name, "PIC18F4520");
  EXPECT_TRUE(chip.record().faults.empty()) << testing::PrintToString(chip.record().faults);
  EXPECT_EQ(Describe(*identity).rfind("PIC18F4520, revision ", 0), 0u);
}

TEST(Catalogue, NamesEveryListedPartOrSaysWhyNot) {
  for (auto name : {"PIC18F26Q10", "PIC18F47Q10", "PIC18F26Q43"})
    EXPECT_TRUE(FindPart(name)) << name;
  for (auto name :
       {"PIC18F47Q43", "PIC18F57Q43", "PIC18F47Q84", "PIC18F57Q84", "PIC18F26K42", "pic18f47k42"}) {
    EXPECT_FALSE(FindPart(name)) << name;
    EXPECT_TRUE(UnconfirmedPart(name)) << name;
  }
  EXPECT_FALSE(UnconfirmedPart("PIC18F452"));
  // No ID names two parts, across all the families.
  for (const Family* family : Families())
    for (const Part& part : family->parts) EXPECT_EQ(FindPartById(part.device_id)->part, &part);
  EXPECT_EQ(RevisionName(0xA041), "B1");  // the documents' own example
  EXPECT_FALSE(RevisionName(0xFFFF));
}

// The engine through the real port code and the stand-ins of the adapter libraries.
HardwareValues AdapterValues(std::uint32_t clock, std::uint32_t data_to, std::uint32_t data_from,
                             std::uint32_t vpp, std::uint32_t vdd) {
  auto v = DefaultHardwareValues();
  v[kClockMask] = clock;
  v[kDataToPicMask] = data_to;
  v[kDataFromPicMask] = data_from;
  v[kVppMask] = vpp;
  v[kVccMask] = vdd;
  for (auto i : {kClockInv, kDataFromPicInv, kDataToPicInv, kVppInv, kVccInv}) v[i] = 16;
  return v;
}

TEST(EightBitOverPorts, FtdiSendsAPageInOneRoundTrip) {
  standin::Reset();
  const auto values = AdapterValues(0x01, 0x02, 0x08, 0x04, 0x10);
  EightBitChip chip(Spec("PIC18F46Q43"));
  model::ChipTarget target(chip, model::CircuitFromValues(values, 0));
  standin::ftdi().target = &target;
  const Wiring wiring = MakeWiring(values, {});
  FtdiConfig config;
  config.outputs = 0x17;
  config.input = 0x08;
  config.initial = static_cast<std::uint8_t>(Encode(wiring, kSafeLines));
  config.step = StepOf(values);
  config.wait = [&](nanoseconds time) { target.Pass(time); };
  auto port = OpenFtdiPort(config);
  Bus bus(*port, wiring);
  auto engine = MakeEngine(*FindPart("PIC18F46Q43"), bus, {});
  engine->Enter();
  const auto code = Random(512, 8);
  const auto before = standin::ftdi().transfers;
  engine->Write(Region::kProgram, 0, code);
  std::vector<std::uint8_t> back(512);
  engine->Read(Region::kProgram, 0, back);
  EXPECT_EQ(standin::ftdi().transfers - before, 4);  // two pages written, two read
  engine->Exit();
  EXPECT_EQ(back, code);
  EXPECT_EQ(chip.record().cut_short, 0);
  EXPECT_FALSE(chip.programming());
}

TEST(EightBitOverPorts, GpioIdentifiesAndPrograms) {
  standin::Reset();
  const auto values = AdapterValues(1u << 11, 1u << 10, 1u << 9, 1u << 22, 1u << 23);
  EightBitChip chip(Spec("PIC18F46Q84"));
  model::ChipTarget target(chip, model::CircuitFromValues(values, 0));
  standin::gpio().target = &target;
  const Wiring wiring = MakeWiring(values, {});
  GpioConfig config;
  config.chip = "gpiochip0";
  config.outputs = (1u << 11) | (1u << 10) | (1u << 22) | (1u << 23);
  config.input = 1u << 9;
  config.initial = Encode(wiring, kSafeLines);
  config.step = StepOf(values);
  config.wait = [&](nanoseconds time) { target.Pass(time); };
  auto port = OpenGpioPort(config);
  Bus bus(*port, wiring);
  const auto identity = Identify(bus, {});
  ASSERT_TRUE(identity);
  EXPECT_EQ(Describe(*identity), "PIC18F46Q84, revision A0");
  auto engine = MakeEngine(*identity->match, bus, {});
  engine->Enter();
  const auto code = Random(256, 9);
  engine->Write(Region::kProgram, 0x100, code);
  std::vector<std::uint8_t> back(256);
  engine->Read(Region::kProgram, 0x100, back);
  engine->Exit();
  EXPECT_EQ(back, code);
}

}  // namespace
}  // namespace pic18icsp
