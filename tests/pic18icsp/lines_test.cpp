// The settings as a user types them: pins named, mistakes caught, the Test button's words.
#include "plugins/pic18icsp/lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pic18icsp {
namespace {

using testing::HasSubstr;

TEST(Lines, NameThePinsOfTheSeededWiring) {
  const HardwareValues v = DefaultHardwareValues();
  EXPECT_EQ(DataPin(v[kDataToPicMask]), "pin 2 (D0)");
  EXPECT_EQ(DataPin(v[kClockMask]), "pin 3 (D1)");
  EXPECT_EQ(DataPin(v[kVppMask]), "pin 4 (D2)");
  EXPECT_EQ(DataPin(v[kVccMask]), "pin 5 (D3)");
  EXPECT_EQ(DataPin(0x80), "pin 9 (D7)");
  EXPECT_EQ(StatusPin(v[kDataFromPicMask]), "pin 11 (BUSY)");
  EXPECT_EQ(StatusPin(0x40), "pin 10 (ACK)");
  EXPECT_EQ(DataPin(3), "no pin");
  EXPECT_EQ(StatusPin(0x04), "no pin");
}

// The same masks name other pins on the other ports: the README's FT232R wiring table, the GPIO
// chip's line offsets; the data from the chip is a pin of its own there, not a status bit.
TEST(Lines, NameThePinsOfEachPort) {
  const struct {
    const char* port;
    std::uint32_t mask;
    bool from_chip;
    const char* pin;
  } cases[] = {
      {"", 0x02, false, "pin 3 (D1)"},
      {"/dev/parport1", 0x80, true, "pin 11 (BUSY)"},
      {"bad:port", 0x01, false, "pin 2 (D0)"},
      {"ftdi", 0x01, false, "D0, FT232R pin 1 (TXD)"},
      {"ftdi", 0x02, false, "D1, FT232R pin 5 (RXD)"},
      {"ftdi", 0x04, false, "D2, FT232R pin 3 (RTS#)"},
      {"ftdi:A1B2C3", 0x08, false, "D3, FT232R pin 11 (CTS#)"},
      {"ftdi", 0x10, false, "D4, FT232R pin 2 (DTR#)"},
      {"ftdi", 0x80, true, "D7, FT232R pin 6 (RI#)"},
      {"ftdi", 0x100, false, "no pin"},
      {"ftdi", 0x03, false, "no pin"},
      {"gpio:gpiochip0", 0x80, true, "line offset 7"},
      {"gpio:gpiochip0", 1u << 27, false, "line offset 27"},
      {"gpio:gpiochip0", 0, false, "no pin"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LinePin(c.port, c.mask, c.from_chip), c.pin) << c.port << " 0x" << std::hex << c.mask;
  EXPECT_EQ(PortConnector(""), "the DB-25 connector");
  EXPECT_EQ(PortConnector("ftdi:A1B2C3"), "the FTDI adapter");
  EXPECT_EQ(PortConnector("gpio:gpiochip0"), "GPIO chip gpiochip0");
}

TEST(Lines, CatchWhatCannotBeWired) {
  EXPECT_EQ(CheckSettings(DefaultHardwareValues(), {}), std::nullopt);
  const struct {
    HardwareValue value;
    std::uint32_t set;
    const char* says;
  } cases[] = {
      {kClockMask, 3, "CLOCK_MASK must be one bit"},
      {kVppMask, 2, "VPP_MASK uses a pin"},
      {kVccMask, 0x100, "VCC_MASK must be one bit"},
      {kDataFromPicMask, 0x04, "DATA_FROM_PIC_MASK"},
      {kDelayIO, 0, "DelayIO"},
      {kDelayProg, 5000, "DelayProg"},
      {kPortAddress, 0, "LPT_port_@"},
  };
  for (const auto& c : cases) {
    HardwareValues v = DefaultHardwareValues();
    v[c.value] = c.set;
    EXPECT_THAT(CheckSettings(v, {}).value_or(""), HasSubstr(c.says)) << c.says;
  }
  PluginOptions lv;
  lv.low_voltage = true;
  // Without PGM, low-voltage entry is the 8-bit families' key; with it, PGM must be one free bit.
  EXPECT_EQ(CheckSettings(DefaultHardwareValues(), lv), std::nullopt);
  lv.pgm_mask = 3;
  EXPECT_THAT(CheckSettings(DefaultHardwareValues(), lv).value_or(""), HasSubstr("PGM_MASK"));
  lv.pgm_mask = 4;
  EXPECT_THAT(CheckSettings(DefaultHardwareValues(), lv).value_or(""), HasSubstr("another line"));
  lv.pgm_mask = 0x10;
  EXPECT_EQ(CheckSettings(DefaultHardwareValues(), lv), std::nullopt);
}

TEST(Lines, AdaptersNameTheirPinsByBit) {
  struct Case {
    const char* port;
    HardwareValue line;
    std::uint32_t mask;
    const char* says;  // empty: accepted
  };
  const Case cases[] = {
      {"ftdi", kDataFromPicMask, 0x01 << 5, ""},  // any free D pin reads the chip's data
      {"ftdi", kVppMask, 0x100, "D0 to D7"},
      {"ftdi", kDataFromPicMask, 0x01, "another line"},  // DATA_TO_PIC's pin
      {"gpio:gpiochip0", kVccMask, 1u << 23, ""},
      {"gpio:gpiochip0", kClockMask, 0x300, "one GPIO line"},
      {"usb", kClockMask, 2, "names no port"},
  };
  for (const auto& c : cases) {
    HardwareValues v = DefaultHardwareValues();
    v[c.line] = c.mask;
    PluginOptions options;
    options.port = c.port;
    const auto trouble = CheckSettings(v, options);
    if (*c.says) {
      EXPECT_THAT(trouble.value_or(""), HasSubstr(c.says)) << c.port;
    } else {
      EXPECT_EQ(trouble, std::nullopt) << c.port;
    }
  }
}

TEST(Lines, TheTestButtonNamesPartAndRevisionOrTheTrouble) {
  Programmer::Identity identity{0x0427, FindPart("PIC18F452")};
  EXPECT_EQ(DescribeTest({}, identity), "PIC18F452, revision 7 (device ID 0x0427)");
  EXPECT_EQ(DescribeTest({Outcome::kNoChip, "No chip answers."}, {}), "No chip answers.");
}

}  // namespace
}  // namespace pic18icsp
