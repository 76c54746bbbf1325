// The plug-in's whole operations linked against the real libftdi1 and libgpiod, with the
// stand-ins preloaded over them (preload_adapters.cpp): the path the plug-in itself takes, with an
// 8-bit-family chip model at the adapter's pins.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/pic18icsp/lines.h"
#include "plugins/pic18icsp/port/adapter.h"
#include "plugins/pic18icsp/programmer.h"

namespace pic18icsp {
namespace {

// The wiring the preloaded library was given (TESSIL_FAKE_VALUES): D0 clock, D1 data to the chip,
// D2 MCLR/VPP, D4 supply, D3 data from the chip; on the GPIO chip, the same line offsets.
HardwareValues Values() {
  HardwareValues v = DefaultHardwareValues();
  v[kClockMask] = 0x01, v[kDataFromPicMask] = 0x08, v[kDataToPicMask] = 0x02, v[kVppMask] = 0x04;
  v[kVccMask] = 0x10;
  for (auto i : {kClockInv, kDataFromPicInv, kDataToPicInv, kVppInv, kVccInv}) v[i] = 16;
  return v;
}

class ThroughTheRealLibraries : public testing::TestWithParam<const char*> {};

TEST_P(ThroughTheRealLibraries, IdentifyProgramAndReadBack) {
  const std::string state =
      testing::TempDir() + "tessil-preload-chip-" + std::to_string(::getpid()) + ".bin";
  ::setenv("TESSIL_FAKE_CHIP_STATE", state.c_str(), 1);
  PluginOptions options;
  options.port = GetParam();
  Programmer programmer(Values(), options, OpenConfiguredPort);
  Programmer::Identity identity;
  const Result found = programmer.Identify(identity);
  ASSERT_EQ(found.outcome, Outcome::kDone) << found.message;
  EXPECT_EQ(DescribeTest(found, identity), "PIC18F45Q43, revision B1 (device ID 0x73E0)");

  const std::array<std::uint8_t, 8> id{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
  ASSERT_EQ(programmer.BulkErase().outcome, Outcome::kDone);
  const Result written = programmer.ProgramId(id);
  EXPECT_EQ(written.outcome, Outcome::kDone) << written.message;
  std::array<std::uint8_t, 8> back{};
  EXPECT_EQ(programmer.ReadId(back).outcome, Outcome::kDone);
  EXPECT_EQ(back, id);
  programmer.Close();

  // The chip as the preloaded library saved it when its supply went off: program memory (32 KB),
  // data EEPROM (1 KB), then the user IDs.
  std::ifstream file(state, std::ios::binary);
  std::vector<char> bytes(32768 + 1024 + 8);
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file);
  EXPECT_TRUE(std::equal(id.begin(), id.end(), bytes.begin() + 32768 + 1024,
                         [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
  std::remove(state.c_str());
}

INSTANTIATE_TEST_SUITE_P(Ports, ThroughTheRealLibraries,
                         testing::Values("ftdi", "ftdi:A1B2C3", "gpio:gpiochip0"));

}  // namespace
}  // namespace pic18icsp
