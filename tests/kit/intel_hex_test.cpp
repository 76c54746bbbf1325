// INHX32 parsing and writing, and the checksum.
#include "plugins/kit/core/intel_hex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/hex_text.h"

namespace tessil::kit {
namespace {

using ::testing::HasSubstr;

const Device& F452() {
  return *FindDevice("PIC18F452");
}
const Device& F4620() {
  return *FindDevice("PIC18F4620");
}

Image RandomImage(const Device& device, unsigned seed) {
  std::mt19937 random(seed);
  auto byte = [&] { return static_cast<std::uint8_t>(random()); };
  Image image = ErasedImage(device);
  // Some rows stay erased, so the writer's skipping is exercised too.
  for (std::size_t i = 0; i < image.program.size(); ++i)
    image.program[i] = (i / 16) % 3 ? byte() : 0xFF;
  for (auto& b : image.eeprom) b = byte();
  for (auto& b : image.id) b = byte();
  for (std::size_t i = 0; i < kConfigBytes; ++i) image.config[i] = byte() & device.config[i].mask;
  return image;
}

TEST(Checksum, WorkedExamplesOfTheProgrammingSpecification) {
  Image image = ErasedImage(F452());
  // 32768 * 0xFF = 0x7F8000 -> 0x8000, plus the erased configuration under its masks, 0x2D8.
  EXPECT_EQ(Checksum(image, F452()), 0x82D8);
  image.program.front() = 0xAA;
  image.program.back() = 0xAA;
  EXPECT_EQ(Checksum(image, F452()), 0x822E);
  // Bits outside the masks, the ID and the EEPROM do not count.
  image.config[0] = 0xFF;
  image.config[1] |= 0xD8;
  image.id.fill(0x12);
  image.eeprom.assign(image.eeprom.size(), 0x34);
  EXPECT_EQ(Checksum(image, F452()), 0x822E);
  EXPECT_EQ(Checksum(ErasedImage(*FindDevice("PIC18F4520")), *FindDevice("PIC18F4520")), 0x835A);
  // DS39583's table for the PIC18F6720: 0x05A8 erased, 0x04FE with 0xAA at both ends.
  const Device& f6720 = *FindDevice("PIC18F6720");
  Image big = ErasedImage(f6720);
  EXPECT_EQ(Checksum(big, f6720), 0x05A8);
  big.program.front() = big.program.back() = 0xAA;
  EXPECT_EQ(Checksum(big, f6720), 0x04FE);
}

TEST(IntelHex, ReadsWhatItWritesForEveryPart) {
  for (const Device& d : Devices()) {
    SCOPED_TRACE(d.name);
    Image image = RandomImage(d, 7);
    HexResult back = ParseHex(FormatHex(image, d), d);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.image, image);
    EXPECT_FALSE(back.device_id);
  }
}

TEST(IntelHex, WritesErasedRowsNotAtAll) {
  // An erased part gives the extended address, its implemented configuration bytes, the end.
  EXPECT_EQ(FormatHex(ErasedImage(F452()), F452()),
            ":020000040030CA\n"
            ":03000100270F0FB7\n"
            ":02000500018573\n"
            ":060008000FC00FE00F40E5\n"
            ":00000001FF\n");
}

TEST(IntelHex, WritesRecordsInTheOrderProgramEepromIdConfiguration) {
  Image image = ErasedImage(F4620());
  image.program[0xFFF0] = 0x12;
  image.eeprom[0x3F0] = 0x34;
  image.id[7] = 0x56;
  std::string text = FormatHex(image, F4620(), 0x0C01);
  EXPECT_TRUE(
      text.starts_with(":020000040000FA\n"
                       ":10FFF00012FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE\n"))
      << text;
  auto at = [&](std::string_view s) { return text.find(s); };
  EXPECT_LT(at(":020000040000FA"), at(":0200000400F00A"));
  EXPECT_LT(at(":0200000400F00A"), at(":020000040020DA"));
  EXPECT_LT(at(":020000040020DA"), at(":020000040030CA"));
  EXPECT_LT(at(":020000040030CA"), at(":02000004003FBB"));
  EXPECT_NE(at(":02FFFE00010CF4"), std::string::npos);  // the device ID, only when asked for
}

TEST(IntelHex, AcceptsTheFormsRealFilesTake) {
  struct Case {
    const char* what;
    const char* text;
    std::uint32_t address;  // program memory byte to look at
    std::uint8_t value;
  };
  const Case cases[] = {
      {"lower-case digits", ":02001000abcd76\n:00000001ff\n", 0x11, 0xCD},
      {"CRLF line ends", ":020010001234A8\r\n:00000001FF\r\n", 0x10, 0x12},
      {"no newline at the end", ":020010001234A8\n:00000001FF", 0x11, 0x34},
      {"empty lines", "\n:020010001234A8\n\n:00000001FF\n\n", 0x10, 0x12},
      {"extended segment address", ":020000020100FB\n:020010001234A8\n:00000001FF\n", 0x1010, 0x12},
      {"start addresses ignored",
       ":0400000300000000F9\n:0400000500000000F7\n:020010001234A8\n:00000001FF\n", 0x10, 0x12},
      {"text after the end ignored", ":020010001234A8\n:00000001FF\ngarbage\n", 0x11, 0x34},
      {"the same data twice", ":020010001234A8\n:0100110034BA\n:00000001FF\n", 0x11, 0x34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HexResult r = ParseHex(c.text, F452());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.image.program[c.address], c.value);
  }
}

// One record, with its byte count and checksum.
std::string Record(std::uint8_t type, std::uint16_t offset, std::vector<std::uint8_t> data) {
  std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(data.size()),
                                     static_cast<std::uint8_t>(offset >> 8),
                                     static_cast<std::uint8_t>(offset), type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  std::uint8_t sum = 0;
  for (std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
  bytes.push_back(static_cast<std::uint8_t>(-sum));
  std::string text = ":";
  for (std::uint8_t b : bytes) text += HexUpper(b, 2);
  return text + "\n";
}
std::string Segment(std::uint16_t paragraph) {
  return Record(0x02, 0,
                {static_cast<std::uint8_t>(paragraph >> 8), static_cast<std::uint8_t>(paragraph)});
}
std::string Linear(std::uint16_t upper) {
  return Record(0x04, 0, {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)});
}
const std::string kEnd = ":00000001FF\n";

// A data record that runs past offset 0xFFFF wraps to the start of its segment under a
// segment address (type 02), and runs on into the next 64 KB under a linear one (type 04).
TEST(IntelHex, ADataRecordWrapsWithinItsSegment) {
  struct Case {
    const char* what;
    const char* part;
    std::string text;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> bytes;  // expected program bytes
    const char* error;                                          // or this error
  };
  const Case cases[] = {
      {"segment 0, wraps to 0",
       "PIC18F4620",
       Segment(0) + Record(0, 0xFFFE, {1, 2, 3, 4}) + kEnd,
       {{0xFFFE, 1}, {0xFFFF, 2}, {0x0000, 3}, {0x0001, 4}},
       nullptr},
      {"segment 0x1000, wraps to 0x10000",
       "PIC18F6720",
       Segment(0x1000) + Record(0, 0xFFFF, {5, 6}) + kEnd,
       {{0x1FFFF, 5}, {0x10000, 6}},
       nullptr},
      {"segment 0x0800, offset 0xFFF8: wraps to the segment base 0x8000",
       "PIC18F6720",
       Segment(0x0800) + Record(0, 0xFFFC, {7, 8, 9, 10, 11, 12}) + kEnd,
       {{0x17FFC, 7}, {0x17FFF, 10}, {0x8000, 11}, {0x8001, 12}},
       nullptr},
      {"segment record ending at 0xFFFF does not wrap",
       "PIC18F4620",
       Segment(0) + Record(0, 0xFFFE, {1, 2}) + kEnd,
       {{0xFFFE, 1}, {0xFFFF, 2}, {0, 0xFF}},
       nullptr},
      {"linear address runs on",
       "PIC18F6720",
       Linear(0) + Record(0, 0xFFFF, {5, 6}) + kEnd,
       {{0xFFFF, 5}, {0x10000, 6}, {0, 0xFF}},
       nullptr},
      {"linear address runs on past the part",
       "PIC18F4620",
       Linear(0) + Record(0, 0xFFFE, {1, 2, 3, 4}) + kEnd,
       {},
       "line 2: address 0x010000 is outside the PIC18F4620's memory"},
      {"a later linear address ends the wrapping",
       "PIC18F6720",
       Segment(0) + Linear(0) + Record(0, 0xFFFF, {5, 6}) + kEnd,
       {{0x10000, 6}, {0, 0xFF}},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HexResult r = ParseHex(c.text, *FindDevice(c.part));
    if (c.error) {
      EXPECT_EQ(r.error, c.error);
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error;
    for (auto [address, value] : c.bytes) EXPECT_EQ(r.image.program[address], value) << address;
  }
}

// Two records that give one address different values come from a bad merge of two files:
// neither value can be trusted, so the file is refused with the address named. The same value
// twice is harmless.
TEST(IntelHex, AnAddressGivenTwoValuesIsRefused) {
  struct Case {
    const char* what;
    std::string text;
    const char* error;  // nullptr: accepted
  };
  const Case cases[] = {
      {"the same bytes twice", Record(0, 0x10, {1, 2, 3}) + Record(0, 0x11, {2, 3}) + kEnd,
       nullptr},
      {"neighbours that touch", Record(0, 0x10, {1, 2}) + Record(0, 0x12, {9}) + kEnd, nullptr},
      {"one byte differs", Record(0, 0x10, {1, 2, 3}) + Record(0, 0x11, {2, 4}) + kEnd,
       "line 2: address 0x000012 is given twice with different values (0x03, then 0x04)"},
      {"an erased value differs from a given one",
       Record(0, 0x10, {0x12}) + Record(0, 0x10, {0xFF}) + kEnd,
       "line 2: address 0x000010 is given twice with different values (0x12, then 0xFF)"},
      {"two spellings of one address",
       Segment(0x0100) + Record(0, 0x0010, {1}) + Linear(0) + Record(0, 0x1010, {2}) + kEnd,
       "line 4: address 0x001010 is given twice with different values (0x01, then 0x02)"},
      {"configuration", Linear(0x30) + Record(0, 1, {0x22}) + Record(0, 0, {0, 0x23}) + kEnd,
       "line 3: address 0x300001 is given twice with different values (0x22, then 0x23)"},
      {"ID locations", Linear(0x20) + Record(0, 7, {1}) + Record(0, 7, {2}) + kEnd,
       "line 3: address 0x200007 is given twice with different values (0x01, then 0x02)"},
      {"data EEPROM", Linear(0xF0) + Record(0, 0, {1}) + Record(0, 0, {2}) + kEnd,
       "line 3: address 0xF00000 is given twice with different values (0x01, then 0x02)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HexResult r = ParseHex(c.text, F452());
    if (c.error) {
      EXPECT_EQ(r.error, c.error);
    } else {
      EXPECT_TRUE(r.ok()) << r.error;
    }
  }
}

TEST(IntelHex, BytesNotGivenAreErased) {
  HexResult r = ParseHex(":020000040030CA\n:0100010022DC\n:00000001FF\n", F452());
  ASSERT_TRUE(r.ok()) << r.error;
  Image expected = ErasedImage(F452());
  expected.config[1] = 0x22;
  EXPECT_EQ(r.image, expected);
}

TEST(IntelHex, ErrorsNameTheLineAndTheReason) {
  EXPECT_THAT(ParseHex(":020010001234A8\n:020010001234A9\n:00000001FF\n", F452()).error,
              "line 2: bad checksum");
  EXPECT_THAT(ParseHex(":020000040001F9\n:0100000000FF\n:00000001FF\n", F452()).error,
              "line 2: address 0x010000 is outside the PIC18F452's memory");
  EXPECT_THAT(ParseHex(":02800000FFFF80\n", F452()).error, HasSubstr("0x008000 is outside"));
  EXPECT_THAT(ParseHex(":020010001234A8\n", F452()).error, "no end record (type 01)");
}

TEST(IntelHex, TakesTheDeviceIdOnlyWhenAskedTo) {
  const char* text = ":02000004003FBB\n:02FFFE0081047C\n:00000001FF\n";
  EXPECT_FALSE(ParseHex(text, F452()).ok());
  HexResult r = ParseHex(text, F452(), true);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.device_id, 0x0481);
}

TEST(IntelHex, ReadingAFileThatIsNotThereOrNotAFile) {
  EXPECT_THAT(ReadHexFile("/nonexistent/x.hex", F452()).error, HasSubstr("/nonexistent/x.hex"));
  EXPECT_FALSE(ReadHexFile("/", F452()).ok());
  EXPECT_FALSE(ReadHexFile("/dev/zero", F452()).ok());
}

}  // namespace
}  // namespace tessil::kit
