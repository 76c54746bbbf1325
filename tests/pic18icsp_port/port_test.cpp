// The FTDI and GPIO ports through stand-ins of their libraries: what reaches the pins, when,
// what comes back, and what the user is told when the hardware is not there.
#include <ftdi.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "plugins/pic18icsp/port/adapter.h"
#include "plugins/pic18icsp/port/ftdi_port.h"
#include "plugins/pic18icsp/port/gpio_port.h"
#include "plugins/pic18icsp/port/port_name.h"
#include "tests/pic18icsp_port/standin.h"

namespace pic18icsp {
namespace {

using std::chrono::microseconds;
using std::chrono::nanoseconds;

// A wire from one output pin to the input pin (the data line with no chip on it), which also
// records every change of the pins and when it happened.
class Wire : public standin::Target {
 public:
  Wire(std::uint32_t from, std::uint32_t to) : from_(from), to_(to) {}
  void Set(std::uint32_t pins) override {
    if (changes.empty() || changes.back().pins != pins) changes.push_back({pins, now});
    pins_ = pins;
  }
  std::uint32_t Pins() override { return pins_ & from_ ? pins_ | to_ : pins_ & ~to_; }
  void Pass(nanoseconds time) override { now += time; }

  struct Change {
    std::uint32_t pins;
    nanoseconds at;
  };
  std::vector<Change> changes;
  nanoseconds now{};

 private:
  std::uint32_t from_, to_;
  std::uint32_t pins_ = 0;
};

// Steps with a random data bit, every one sampled; the wire returns each step's own bit.
std::vector<Step> RandomSteps(std::uint32_t clock, std::uint32_t data, int count) {
  std::mt19937 random(7);
  std::vector<Step> steps;
  for (int i = 0; i < count; ++i)
    steps.push_back({(i % 2 ? clock : 0u) | (random() % 2 ? data : 0u), true});
  return steps;
}

std::vector<bool> DataBits(const std::vector<Step>& steps, std::uint32_t data) {
  std::vector<bool> bits;
  for (const auto& step : steps) bits.push_back((step.out & data) != 0);
  return bits;
}

class FtdiPortTest : public ::testing::Test {
 protected:
  static constexpr std::uint8_t kClock = 0x01, kData = 0x02, kVpp = 0x04, kFromChip = 0x08;

  void SetUp() override {
    standin::Reset();
    standin::ftdi().target = &wire_;
  }

  FtdiConfig Config() {
    FtdiConfig config;
    config.outputs = kClock | kData | kVpp;
    config.input = kFromChip;
    config.initial = kVpp;  // an inverted VPP line is off when its pin is high
    config.wait = [this](nanoseconds time) {
      waited_ += time;
      wire_.Pass(time);
    };
    return config;
  }

  Wire wire_{kData, kFromChip};
  nanoseconds waited_{};
};

TEST_F(FtdiPortTest, OpensInSynchronousBitBangWithTheSafeLevelsAndTheRateOfTheStep) {
  auto port = OpenFtdiPort(Config());
  const auto& ftdi = standin::ftdi();
  EXPECT_EQ(ftdi.mode, BITMODE_SYNCBB);
  EXPECT_EQ(ftdi.direction, kClock | kData | kVpp);
  EXPECT_EQ(ftdi.rate, 392156);  // one step per 2.55 us, the seeded DelayIO
  EXPECT_EQ(ftdi.latency, 1);
  ASSERT_EQ(wire_.changes.size(), 1u);
  EXPECT_EQ(wire_.changes[0].pins, kVpp);

  // An adapter that cannot make the rate gets a slower one, never a faster one.
  standin::ftdi().max_rate = 300'000;
  auto fast = Config();
  fast.step = nanoseconds(1000);
  auto slower = OpenFtdiPort(fast);
  EXPECT_LE(standin::ftdi().rate, 300'000);
  EXPECT_GE(slower->StepTime(), nanoseconds(1'000'000'000 / 300'000));
  standin::ftdi().max_rate = 100;
  EXPECT_THROW(OpenFtdiPort(fast), PortError);

  EXPECT_EQ(FtdiRateFor(nanoseconds(100)), kFtdiMaxRate);  // slower than asked, never faster
  EXPECT_EQ(FtdiRateFor(nanoseconds(0)), kFtdiMaxRate);
  EXPECT_EQ(FtdiRateFor(microseconds(10)), 100000);
}

TEST_F(FtdiPortTest, ABatchIsOneRoundTripAndEachSampleIsTheLevelAtTheEndOfItsStep) {
  auto port = OpenFtdiPort(Config());
  const auto before = standin::ftdi().transfers;
  const auto steps = RandomSteps(kClock, kData, 500);
  EXPECT_EQ(port->Run(steps), DataBits(steps, kData));
  EXPECT_EQ(standin::ftdi().transfers, before + 1);

  // A batch whose last step is not sampled needs no byte after it.
  const auto bytes = standin::ftdi().bytes;
  port->Run(std::vector<Step>{{kData, true}, {0, false}});
  EXPECT_EQ(standin::ftdi().bytes, bytes + 2);
}

TEST_F(FtdiPortTest, ShortHoldsRideAlongWithTheNextBatchLongOnesWaitOnTheHost) {
  auto port = OpenFtdiPort(Config());
  const auto before = standin::ftdi().transfers;
  port->Run(std::vector<Step>{{kClock, false}});
  port->Hold(microseconds(100));
  port->Run(std::vector<Step>{{0, false}});
  EXPECT_EQ(standin::ftdi().transfers, before + 2);
  ASSERT_GE(wire_.changes.size(), 2u);
  const auto& last = wire_.changes.back();
  const auto& held = wire_.changes[wire_.changes.size() - 2];
  EXPECT_EQ(held.pins, kClock);
  EXPECT_GE(last.at - held.at, microseconds(100));
  EXPECT_EQ(waited_, nanoseconds(0));

  port->Hold(std::chrono::milliseconds(100));
  EXPECT_EQ(waited_, std::chrono::milliseconds(100));
}

TEST_F(FtdiPortTest, TellsTheUserWhyTheAdapterCannotBeUsed) {
  struct Case {
    bool plugged;
    std::string serial;
    int open_error;
    std::string says;
  };
  const Case cases[] = {
      {false, "", 0, "No FTDI adapter is plugged in."},
      {true, "XYZ", 0, "No FTDI adapter with serial number XYZ"},
      {true, "", -4, "plugdev"},
      {true, "", -5, "busy"},
  };
  for (const auto& c : cases) {
    standin::ftdi().plugged = c.plugged;
    standin::ftdi().open_error = c.open_error;
    auto config = Config();
    config.serial = c.serial;
    try {
      OpenFtdiPort(config);
      ADD_FAILURE() << c.says;
    } catch (const PortError& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
    EXPECT_FALSE(standin::ftdi().open);
  }
}

TEST_F(FtdiPortTest, FindsTheAdapterBySerialAndAnyFtdiChip) {
  standin::ftdi().product = 0x6014;  // FT232H
  auto config = Config();
  config.serial = "A1B2C3";
  EXPECT_NO_THROW(OpenFtdiPort(config));
}

TEST_F(FtdiPortTest, RefusesWiringWithoutASeparateInputPin) {
  auto config = Config();
  config.input = kData;
  EXPECT_THROW(OpenFtdiPort(config), PortError);
  config.input = 0;
  EXPECT_THROW(OpenFtdiPort(config), PortError);
  config.input = 0x30;
  EXPECT_THROW(OpenFtdiPort(config), PortError);
  EXPECT_FALSE(standin::ftdi().open);
}

TEST_F(FtdiPortTest, APulledCableIsAPortError) {
  standin::ftdi().fail_after = 1;  // the transfer at the opening goes through
  auto port = OpenFtdiPort(Config());
  try {
    port->Run(std::vector<Step>{{kClock, true}});
    FAIL();
  } catch (const PortError& error) {
    EXPECT_NE(std::string(error.what()).find("stopped answering"), std::string::npos);
  }
}

class GpioPortTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kClock = 1u << 4, kData = 1u << 17, kVpp = 1u << 22,
                                 kFromChip = 1u << 27;

  void SetUp() override {
    standin::Reset();
    standin::gpio().target = &wire_;
  }

  GpioConfig Config() {
    GpioConfig config;
    config.chip = "gpiochip0";
    config.outputs = kClock | kData | kVpp;
    config.input = kFromChip;
    config.initial = kVpp;
    config.wait = [this](nanoseconds time) { wire_.Pass(time); };
    return config;
  }

  Wire wire_{kData, kFromChip};
};

TEST_F(GpioPortTest, DrivesTheLinesStepByStepAndReadsTheDataLine) {
  {
    auto port = OpenGpioPort(Config());
    EXPECT_EQ(standin::gpio().requested, (std::set<unsigned>{4, 17, 22, 27}));
    ASSERT_FALSE(wire_.changes.empty());
    EXPECT_EQ(wire_.changes.front().pins, kVpp);  // from the request on, not a moment later

    const auto steps = RandomSteps(kClock, kData, 200);
    EXPECT_EQ(port->Run(steps), DataBits(steps, kData));
    // Every change of the run stays at least one step (the first follows the opening at once).
    for (std::size_t i = 2; i < wire_.changes.size(); ++i)
      EXPECT_GE(wire_.changes[i].at - wire_.changes[i - 1].at, nanoseconds(2550));

    // Unchanged lines are not written again.
    const auto writes = standin::gpio().writes;
    port->Run(std::vector<Step>(10, Step{kVpp, false}));
    EXPECT_EQ(standin::gpio().writes, writes + 1);
  }
  EXPECT_TRUE(standin::gpio().requested.empty());
  EXPECT_EQ(standin::gpio().chips_open, 0);
}

TEST_F(GpioPortTest, TellsTheUserWhyTheLinesCannotBeUsed) {
  struct Case {
    std::string chip;
    std::uint32_t input;
    std::set<unsigned> busy;
    bool denied;
    std::string says;
  };
  const Case cases[] = {
      {"gpiochip9", kFromChip, {}, false, "No GPIO chip gpiochip9"},
      {"gpiochip0", 1u << 30, {}, false, "gpiochip0 has 28 lines; line 30 does not exist"},
      {"gpiochip0", kFromChip, {17}, false, "line 17 of gpiochip0 is in use by another program"},
      {"gpiochip0", kFromChip, {27}, false, "line 27 of gpiochip0 is in use"},
      {"gpiochip0", kFromChip, {}, true, "gpio group"},
      {"gpiochip0", kData, {}, false, "a line of its own"},
      {"gpiochip0", kFromChip | 1, {}, false, "exactly one GPIO line"},
  };
  for (const auto& c : cases) {
    standin::gpio().busy = c.busy;
    standin::gpio().denied = c.denied;
    auto config = Config();
    config.chip = c.chip;
    config.input = c.input;
    try {
      OpenGpioPort(config);
      ADD_FAILURE() << c.says;
    } catch (const PortError& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
    EXPECT_TRUE(standin::gpio().requested.empty()) << c.says;
    EXPECT_EQ(standin::gpio().chips_open, 0) << c.says;
  }
}

TEST_F(FtdiPortTest, TheSeededWiringDrivesD0ToD3AndReadsD7SafeFromTheStart) {
  const auto wiring = MakeWiring(DefaultHardwareValues(), {});
  auto port = OpenAdapterPort({PortKind::kFtdi, ""}, wiring, nanoseconds(2550));
  EXPECT_EQ(standin::ftdi().direction, 0x0F);
  // The seeded circuit inverts clock and data: their pins sit high while the lines are low.
  ASSERT_FALSE(wire_.changes.empty());
  EXPECT_EQ(wire_.changes.front().pins, Encode(wiring, kSafeLines));

  auto values = DefaultHardwareValues();
  values[kVppMask] = 0x100;
  try {
    OpenAdapterPort({PortKind::kFtdi, ""}, MakeWiring(values, {}), nanoseconds(2550));
    FAIL();
  } catch (const PortError& error) {
    EXPECT_NE(std::string(error.what()).find("8 pins"), std::string::npos);
  }
}

TEST(PortNameTest, ReadsTheKindOfPortAndItsArgument) {
  struct Case {
    std::string text;
    std::optional<PortKind> kind;
    std::string argument;
  };
  const Case cases[] = {
      {"", PortKind::kParallel, ""},
      {"/dev/parport1", PortKind::kParallel, "/dev/parport1"},
      {"ftdi", PortKind::kFtdi, ""},
      {"ftdi:FT5XYZ", PortKind::kFtdi, "FT5XYZ"},
      {"gpio:gpiochip0", PortKind::kGpio, "gpiochip0"},
      {"gpio", std::nullopt, ""},
      {"gpio:", std::nullopt, ""},
      {"ftdi:", std::nullopt, ""},
      {"usb:1", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto name = ParsePortName(c.text);
    ASSERT_EQ(name.has_value(), c.kind.has_value()) << c.text;
    if (!name) continue;
    EXPECT_EQ(name->kind, *c.kind) << c.text;
    EXPECT_EQ(name->argument, c.argument) << c.text;
  }
}

}  // namespace
}  // namespace pic18icsp
