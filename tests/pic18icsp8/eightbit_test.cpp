// The 8-bit-command protocol against the chip model: identification, reading, programming and
// erasing for each family, the timing the model holds the protocol to, low-voltage entry, code
// protection, a failing cell, and the same runs through the FTDI and GPIO ports.
#include <gtest/gtest.h>

#include <algorithm>

#include "plugins/pic18icsp/eightbit/families.h"
#include "plugins/pic18icsp/eightbit/identify.h"
#include "plugins/pic18icsp/eightbit/protocol.h"
#include "plugins/pic18icsp/port/ftdi_port.h"
#include "plugins/pic18icsp/port/gpio_port.h"
#include "tests/pic18icsp8/chip8.h"
#include "tests/pic18icsp8/direct_port.h"

namespace pic18icsp::eightbit {
namespace {

using std::chrono::nanoseconds;

// The seeded wiring of a parallel port: clock D0, data D1, VPP D2, VDD D3; the data from the
// chip is read on its own bit (bit 7 here).
constexpr std::uint32_t kClock = 1, kData = 2, kVpp = 4, kVdd = 8, kFromChip = 0x80;
constexpr Lines kLines{.clock = kClock, .data = kData, .vpp = kVpp, .vdd = kVdd};
constexpr model8::Wires kWires{kClock, kData, kFromChip, kVpp, kVdd};
constexpr nanoseconds kStep{2550};  // the seeded DelayIO

const Timing& Times() {
  return FindPart("PIC18F26Q43")->family->timing;
}

std::vector<std::uint16_t> Pattern(std::size_t count, std::uint16_t seed) {
  std::vector<std::uint16_t> words(count);
  for (std::size_t i = 0; i < count; ++i) words[i] = static_cast<std::uint16_t>(seed + i * 0x1357);
  return words;
}

struct Bench {
  explicit Bench(model8::Spec spec) : chip(std::move(spec), kWires), port(chip, kFromChip, kStep) {}
  Session Open(Entry entry = Entry::kHighVoltage) {
    return Session(port, kLines, Times(), kStep, entry);
  }
  model8::Chip chip;
  model8::DirectPort port;
};

struct FamilyCase {
  model8::Spec spec;
  bool writable;
  friend void PrintTo(const FamilyCase& c, std::ostream* out) { *out << c.spec.name; }
};

class EveryFamily : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(EveryFamily, IsIdentifiedByItsDeviceIdAndRevision) {
  Bench bench(GetParam().spec);
  const auto identity = Identify(bench.port, kLines, Times(), kStep, Entry::kHighVoltage);
  ASSERT_TRUE(identity);
  ASSERT_NE(identity->part, nullptr);
  EXPECT_EQ(identity->part->name, GetParam().spec.name);
  EXPECT_EQ(identity->device_id, GetParam().spec.device_id);
  EXPECT_EQ(WriteRefusal(*identity).has_value(), !GetParam().writable);
  EXPECT_FALSE(bench.chip.Programming());  // left programming mode
  EXPECT_EQ(bench.chip.commands, (std::vector<std::uint8_t>{0x80, 0xFE, 0xFE}));
}

class WritableFamily : public EveryFamily {};

TEST_P(WritableFamily, ProgramsAndReadsBackEveryMemory) {
  Bench bench(GetParam().spec);
  const auto& spec = GetParam().spec;
  const auto code = Pattern(300, 0x1234);  // two full pages and a part page
  const std::vector<std::uint16_t> ids{0x0102, 0x0304};
  const std::vector<std::uint8_t> config{0xEC, 0xFF, 0x7F};
  const std::vector<std::uint8_t> data{1, 2, 3, 0xFF, 5};
  {
    auto session = bench.Open();
    session.BulkErase(region::kAll);
    session.ProgramWords(0, code);
    session.ProgramWords(0x200000, ids);
    session.ProgramBytes(0x300000, config);
    session.ProgramBytes(spec.eeprom_base, data);
    EXPECT_EQ(session.ReadWords(0, code.size()), code);
    EXPECT_EQ(session.ReadWords(0x200000, ids.size()), ids);
    EXPECT_EQ(session.ReadBytes(0x300000, config.size()), config);
    EXPECT_EQ(session.ReadBytes(spec.eeprom_base, data.size()), data);
  }
  EXPECT_EQ(bench.chip.cut_short, 0);
  EXPECT_EQ(bench.chip.misframed, 0);
  EXPECT_EQ(bench.chip.flash[0], 0x34);
  EXPECT_EQ(bench.chip.flash[1], 0x12);
  EXPECT_EQ(bench.chip.eeprom[2], 3);

  // Bulk erase of one region leaves the others.
  {
    auto session = bench.Open();
    session.BulkErase(region::kFlash);
    EXPECT_EQ(session.ReadWords(0, 2), (std::vector<std::uint16_t>{0xFFFF, 0xFFFF}));
    EXPECT_EQ(session.ReadBytes(spec.eeprom_base, 1), std::vector<std::uint8_t>{1});
  }
}

const FamilyCase kWritable[] = {
    {model8::Q43("PIC18F26Q43", 0x7420, 65536), true},
    {model8::Q43("PIC18F45Q43", 0x73E0, 32768), true},
    {model8::Q84("PIC18F46Q84", 0xA301, 65536), true},
};
const FamilyCase kReadOnly[] = {
    {model8::Q10("PIC18F26Q10", 0x7180, 65536, 1024), false},
    {model8::Q10("PIC18F47Q10", 0x70E0, 131072, 1024), false},
};
const auto kName = [](const auto& info) { return info.param.spec.name; };
INSTANTIATE_TEST_SUITE_P(Writable, EveryFamily, ::testing::ValuesIn(kWritable), kName);
INSTANTIATE_TEST_SUITE_P(ReadOnly, EveryFamily, ::testing::ValuesIn(kReadOnly), kName);
INSTANTIATE_TEST_SUITE_P(Writable, WritableFamily, ::testing::ValuesIn(kWritable), kName);

TEST(EightBit, AnUnknownPartIsNamedByItsIdAndRefused) {
  Bench bench(model8::Q43("PIC18F99Q99", 0x7FE0, 32768));
  const auto identity = Identify(bench.port, kLines, Times(), kStep, Entry::kHighVoltage);
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->part, nullptr);
  EXPECT_EQ(Describe(*identity), "an unknown part with device ID 0x7FE0, revision B1");
  EXPECT_NE(WriteRefusal(*identity)->find("0x7FE0"), std::string::npos);
}

TEST(EightBit, NoChipIsNoAnswer) {
  // Nothing on the lines: the data line reads back the programmer's own released level.
  struct Nothing : standin::Target {
    std::uint32_t pins = 0;
    void Set(std::uint32_t p) override { pins = p; }
    std::uint32_t Pins() override { return pins & kData ? pins | kFromChip : pins; }
    void Pass(nanoseconds) override {}
  } nothing;
  model8::DirectPort port(nothing, kFromChip, kStep);
  EXPECT_FALSE(Identify(port, kLines, Times(), kStep, Entry::kHighVoltage));
  EXPECT_EQ(nothing.pins, Safe(kLines));
}

TEST(EightBit, LowVoltageEntryNeedsTheKeyAndTheLvpBit) {
  Bench bench(model8::Q43("PIC18F26Q43", 0x7420, 65536));
  EXPECT_TRUE(Identify(bench.port, kLines, Times(), kStep, Entry::kLowVoltage));
  EXPECT_EQ(bench.chip.entries, 1);

  bench.chip.lvp_enabled = false;
  EXPECT_FALSE(Identify(bench.port, kLines, Times(), kStep, Entry::kLowVoltage));
  EXPECT_EQ(bench.chip.entries, 1);
}

TEST(EightBit, WritesGivenTooLittleTimeFailAsOnSilicon) {
  Bench bench(model8::Q43("PIC18F26Q43", 0x7420, 65536));
  auto hurried = Times();
  hurried.word_write /= 4;
  const auto code = Pattern(8, 0x0F0F);
  {
    Session session(bench.port, kLines, hurried, kStep, Entry::kHighVoltage);
    session.ProgramWords(0, code);
    EXPECT_NE(session.ReadWords(0, code.size()), code);
  }
  EXPECT_GT(bench.chip.cut_short, 0);

  // At a fast clock, a payload that follows its command without TDLY is not understood.
  auto rushed = Times();
  rushed.command_delay = nanoseconds(0);
  constexpr nanoseconds kFast{500};
  model8::Chip chip(model8::Q43("PIC18F26Q43", 0x7420, 65536), kWires);
  model8::DirectPort port(chip, kFromChip, kFast);
  Session(port, kLines, rushed, kFast, Entry::kHighVoltage).ReadWords(0, 1);
  EXPECT_GT(chip.misframed, 0);
}

TEST(EightBit, AFailingCellShowsInTheReadBack) {
  Bench bench(model8::Q43("PIC18F26Q43", 0x7420, 65536));
  bench.chip.failing_word = 0x10;
  auto session = bench.Open();
  const auto code = Pattern(16, 0x4444);
  session.ProgramWords(0, code);
  const auto back = session.ReadWords(0, code.size());
  for (std::size_t i = 0; i < code.size(); ++i) EXPECT_EQ(back[i] == code[i], i != 8) << i;
}

TEST(EightBit, CodeProtectedMemoryReadsAsZeroUntilABulkErase) {
  Bench bench(model8::Q43("PIC18F26Q43", 0x7420, 65536));
  bench.chip.flash[0] = 0x12;
  bench.chip.code_protected = true;
  auto session = bench.Open();
  EXPECT_EQ(session.ReadWords(0, 1), std::vector<std::uint16_t>{0});
  EXPECT_EQ(session.ReadWords(kRevisionId, 2),
            (std::vector<std::uint16_t>{0xA041, 0x7420}));  // the IDs stay readable
  session.BulkErase(region::kAll);
  EXPECT_EQ(session.ReadWords(0, 1), std::vector<std::uint16_t>{0xFFFF});
  EXPECT_FALSE(bench.chip.code_protected);
}

TEST(EightBit, BlankWordsAreSkippedAndAPageIsOneBatch) {
  Bench bench(model8::Q43("PIC18F26Q43", 0x7420, 65536));
  auto session = bench.Open();
  std::vector<std::uint16_t> code(256, 0xFFFF);
  code[3] = 0x1111;
  code[200] = 0x2222;
  const auto before = bench.port.batches;
  bench.chip.commands.clear();
  session.ProgramWords(0, code);
  EXPECT_EQ(bench.port.batches - before, 2);  // two pages
  EXPECT_EQ(std::ranges::count(bench.chip.commands, std::uint8_t{0xE0}), 2);
  EXPECT_EQ(session.ReadWords(0, 256), code);
}

TEST(EightBit, TheRevisionNamesFollowTheDocumentsExample) {
  EXPECT_EQ(RevisionName(0xA041), "B1");  // the documents' own example
  EXPECT_EQ(RevisionName(0xA000), "A0");
  EXPECT_FALSE(RevisionName(0xFFFF));
  EXPECT_FALSE(RevisionName(0x0000));
}

TEST(EightBit, TheCatalogueNamesEveryListedPartAndRefusesWhatItCouldNotConfirm) {
  for (auto name : {"PIC18F26Q10", "PIC18F47Q10", "PIC18F26Q43", "PIC18F47Q43", "PIC18F57Q43",
                    "PIC18F47Q84", "PIC18F57Q84", "PIC18F26K42", "PIC18F47K42"})
    EXPECT_NE(FindPart(name), nullptr) << name;
  EXPECT_EQ(FindPart("pic18f26q43"), FindPart("PIC18F26Q43"));
  EXPECT_EQ(FindPart(std::uint16_t{0x7420})->name, "PIC18F26Q43");
  // No two parts share an ID.
  for (const auto& part : Parts()) {
    if (part.id) {
      EXPECT_EQ(FindPart(*part.id), &part) << part.name;
    }
  }
}

// The same protocol through the real port code and the stand-ins of the adapter libraries.
TEST(EightBitOverPorts, FtdiMakesOneRoundTripPerPage) {
  standin::Reset();
  // FTDI wiring: D0 clock, D1 data to the chip (through the resistor), D2 VPP, D3 VDD; D7 reads
  // the data pin.
  model8::Chip chip(model8::Q43("PIC18F26Q43", 0x7420, 65536), kWires);
  standin::ftdi().target = &chip;
  FtdiConfig config;
  config.outputs = kClock | kData | kVpp | kVdd;
  config.input = kFromChip;
  config.initial = static_cast<std::uint8_t>(Safe(kLines));
  config.step = kStep;
  config.wait = [&](nanoseconds time) { chip.Pass(time); };
  auto port = OpenFtdiPort(config);
  const auto code = Pattern(256, 0x5A5A);
  {
    Session session(*port, kLines, Times(), kStep, Entry::kHighVoltage);
    const auto before = standin::ftdi().transfers;
    session.ProgramWords(0, code);
    EXPECT_EQ(session.ReadWords(0, code.size()), code);
    EXPECT_EQ(standin::ftdi().transfers - before, 4);  // two pages written, two read
  }
  EXPECT_EQ(chip.cut_short, 0);
  EXPECT_EQ(chip.misframed, 0);
  EXPECT_FALSE(chip.Programming());
}

TEST(EightBitOverPorts, GpioIdentifiesAndPrograms) {
  standin::Reset();
  constexpr std::uint32_t kC = 1u << 11, kD = 1u << 10, kP = 1u << 22, kV = 1u << 23, kIn = 1u << 9;
  const Lines lines{.clock = kC, .data = kD, .vpp = kP, .vdd = kV};
  model8::Chip chip(model8::Q84("PIC18F46Q84", 0xA301, 65536), {kC, kD, kIn, kP, kV});
  standin::gpio().target = &chip;
  GpioConfig config;
  config.chip = "gpiochip0";
  config.outputs = kC | kD | kP | kV;
  config.input = kIn;
  config.initial = Safe(lines);
  config.step = kStep;
  config.wait = [&](nanoseconds time) { chip.Pass(time); };
  auto port = OpenGpioPort(config);
  const auto identity = Identify(*port, lines, Times(), kStep, Entry::kHighVoltage);
  ASSERT_TRUE(identity);
  EXPECT_EQ(Describe(*identity), "PIC18F46Q84, revision A0");
  Session session(*port, lines, Times(), kStep, Entry::kHighVoltage);
  const auto code = Pattern(40, 0x0101);
  session.ProgramWords(0x100, code);
  EXPECT_EQ(session.ReadWords(0x100, code.size()), code);
}

}  // namespace
}  // namespace pic18icsp::eightbit
