// The real ppdev port code, run against the chip model through the LD_PRELOAD stand-in of
// /dev/parport0 (fake_parport.cpp): finding the port by its address, the messages a user gets
// when it cannot be had, and a chip identified, programmed and read through it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "plugins/pic18icsp/ppdev/ppdev_port.h"
#include "plugins/pic18icsp/programmer.h"

namespace pic18icsp {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

class Ppdev : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("pic18icsp-ppdev-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    setenv("TESSIL_FAKE_CHIP", "PIC18F2520", 1);
    setenv("TESSIL_FAKE_CHIP_STATE", (dir / "chip").c_str(), 1);
    unsetenv("TESSIL_FAKE_PARPORT");
    unsetenv("TESSIL_FAKE_VALUES");
  }
  void TearDown() override { fs::remove_all(dir); }

  // The chip's memory as the stand-in left it: program, EEPROM, ID, configuration.
  std::vector<std::uint8_t> ChipState() {
    std::ifstream in(dir / "chip", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir;
};

TEST_F(Ppdev, FindsThePortByItsBaseAddress) {
  const fs::path proc = dir / "proc";
  for (auto [name, text] :
       {std::pair{"parport0", "632\t1656\n"}, std::pair{"parport1", "888\t1912\n"}}) {
    fs::create_directories(proc / name);
    std::ofstream(proc / name / "base-addr") << text;
  }
  EXPECT_EQ(FindParport(0x378, proc), "/dev/parport1");
  EXPECT_EQ(FindParport(0x278, proc), "/dev/parport0");
  try {
    FindParport(0x3BC, proc);
    ADD_FAILURE() << "no port at 0x3BC";
  } catch (const PortError& error) {
    EXPECT_THAT(error.what(), HasSubstr("No parallel port at 0x3BC"));
    EXPECT_THAT(error.what(), HasSubstr("modprobe"));
  }
}

TEST_F(Ppdev, SaysWhatToDoWhenThePortCannotBeHad) {
  const struct {
    const char* fake;
    const char* path;
    const char* says;
  } cases[] = {
      {"denied", "/dev/parport0", "lp group"},
      {"busy", "/dev/parport0", "busy"},
      {"", "/dev/parport-that-is-not-there", "does not exist"},
  };
  for (const auto& c : cases) {
    setenv("TESSIL_FAKE_PARPORT", c.fake, 1);
    Programmer programmer(DefaultHardwareValues(), {.port = c.path});
    const Result result = programmer.CheckPort();
    EXPECT_EQ(result.outcome, Outcome::kNoPort) << c.fake;
    EXPECT_THAT(result.message, HasSubstr(c.says)) << c.fake;
  }
}

TEST_F(Ppdev, ProgramsAndReadsAChipThroughTheParallelPort) {
  HardwareValues values = DefaultHardwareValues();
  values[kDelayIO] = 10;              // 100 ns steps keep the test short; the chip allows them
  Programmer programmer(values, {});  // found by LPT_port_@ = 0x378
  Programmer::Identity identity;
  ASSERT_EQ(programmer.Identify(identity).outcome, Outcome::kDone);
  EXPECT_EQ(identity.part->part->name, "PIC18F2520");

  // A second program on the same port is told it is busy.
  Programmer other(values, {});
  EXPECT_THAT(other.CheckPort().message, HasSubstr("busy"));

  ChipMemory memory;
  memory.program.assign(0x8000, 0xFF);
  for (int i = 0; i < 64; ++i) memory.program[0x100 + i] = static_cast<std::uint8_t>(i * 3);
  memory.eeprom.assign(256, 0xFF);
  memory.eeprom[7] = 0x42;
  ASSERT_EQ(programmer.ProgramMemory(memory, {}).outcome, Outcome::kDone);
  programmer.Close();

  const std::vector<std::uint8_t> state = ChipState();
  ASSERT_EQ(state.size(), 0x8000u + 256 + 8 + 14);
  EXPECT_TRUE(std::equal(memory.program.begin(), memory.program.end(), state.begin()));
  EXPECT_EQ(state[0x8000 + 7], 0x42);
}

TEST_F(Ppdev, ReadsTheChipOnAnyStatusPinAndAnEmptySocketIsNoChip) {
  // The data from the chip on ACK (pin 10, 0x40), which the port does not invert, through an
  // inverting buffer.
  std::string list;
  HardwareValues values = DefaultHardwareValues();
  values[kDataFromPicMask] = 0x40;
  values[kDataFromPicInv] = 32;
  values[kDelayIO] = 10;
  for (auto v : values) list += std::to_string(v) + ",";
  setenv("TESSIL_FAKE_VALUES", list.c_str(), 1);
  Programmer::Identity identity;
  {
    Programmer programmer(values, {});
    EXPECT_EQ(programmer.Identify(identity).outcome, Outcome::kDone);
  }
  setenv("TESSIL_FAKE_CHIP", "", 1);
  Programmer programmer(values, {});
  EXPECT_EQ(programmer.Identify(identity).outcome, Outcome::kNoChip);
}

}  // namespace
}  // namespace pic18icsp
