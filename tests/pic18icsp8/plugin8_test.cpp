// The 8-bit families through the plug-in's entry points over the pin-level chip model: a HEX file
// in the family's own layout (data EEPROM at 38 0000h, 10 or 35 configuration bytes) loaded,
// programmed, read back and written out again.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "plugins/kit/core/intel_hex.h"
#include "plugins/pic18icsp/icsp_plugin.h"
#include "plugins/pic18icsp/model/eight_bit_chip.h"
#include "plugins/pic18icsp/model/model_port.h"
#include "settings/memory_store.h"
#include "tests/pic18sim/test_support.h"

namespace pic18icsp {
namespace {

using tessil::kit::Image;

struct RecordingUi : Ui {
  bool Confirm(std::uintptr_t, std::string_view) override { return true; }
  void ReportError(std::uintptr_t owner, std::string_view text) override {
    errors.emplace_back(text);
    owners.push_back(owner);
  }
  std::vector<std::string> errors;
  std::vector<std::uintptr_t> owners;  // 0: the log only
};

// The plug-in with `Device` set to the part, wired to an 8-bit chip model of it.
struct Bench {
  explicit Bench(const char* part) : chip(*model::FindEightBitSpec(part)) {
    store.CreateKey(kPluginKey);
    store.Write(kPluginKey, "Device", std::string(part));
    plugin.emplace(
        PluginSetup{.open_store = [this] { return std::make_unique<tessil::MemoryStore>(store); },
                    .ui = &ui,
                    .open_port = [this](const HardwareValues& v, const PluginOptions& o,
                                        std::chrono::nanoseconds step) -> std::unique_ptr<Port> {
                      return std::make_unique<model::ModelPort>(
                          &chip, model::CircuitFromValues(v, o.pgm_mask), step);
                    }});
  }

  template <class Call>
  std::uint8_t Bracket(Call call) {
    plugin->InitHardware();
    plugin->PowerOn();
    const std::uint8_t result = call();
    plugin->PowerOff();
    return result;
  }

  model::EightBitChip chip;
  tessil::MemoryStore store;
  RecordingUi ui;
  std::optional<IcspPlugin> plugin;
  pic18sim::test::TempDir dir;
};

// Program memory with a few random rows, EEPROM bytes at both ends, the ID and the first and last
// configuration bytes but the last (code protection) changed.
Image Sample(const tessil::kit::Device& device) {
  std::mt19937 gen(5);
  Image image = tessil::kit::ErasedImage(device);
  for (std::size_t i = 0; i < 3 * 256; ++i)
    image.program[0x1000 + i] = static_cast<std::uint8_t>(gen());
  image.program.back() = 0x12;
  image.eeprom.front() = 0x42;
  image.eeprom.back() = 0x24;
  image.id = {1, 2, 3, 4, 5, 6, 7, 8};
  image.config[0] = 0xEC;
  image.config[device.config.size() - 2] = 0x5A;  // the last is the CP byte
  return image;
}

struct Case {
  const char* part;
  const char* eeprom_record;  // the extended address record that opens the EEPROM's rows
  std::size_t config_bytes;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.part;
}

class EightBitPlugin : public testing::TestWithParam<Case> {};

TEST_P(EightBitPlugin, LoadsAFileProgramsItAndReadsItBack) {
  const Case& c = GetParam();
  Bench bench(c.part);
  const tessil::kit::Device& device = bench.plugin->device();
  ASSERT_EQ(device.name, c.part);
  ASSERT_EQ(device.config.size(), c.config_bytes);

  const Image meant = Sample(device);
  const std::string text = tessil::kit::FormatHex(meant, device);
  EXPECT_NE(text.find(c.eeprom_record), std::string::npos) << text.substr(text.size() - 400);
  const auto file = bench.dir / "sample.hex";
  std::ofstream(file) << text;
  ASSERT_EQ(bench.plugin->ParseFile(file.c_str()), TESSIL_OK)
      << testing::PrintToString(bench.ui.errors);
  EXPECT_EQ(*bench.plugin->image(tessil::kFileImage), meant);

  auto& p = *bench.plugin;
  EXPECT_EQ(bench.Bracket([&] { return p.ProgramMem(tessil::kFileImage); }), TESSIL_OK)
      << testing::PrintToString(bench.ui.errors);
  EXPECT_EQ(bench.Bracket([&] { return p.ProgramConfig(tessil::kFileImage); }), TESSIL_OK)
      << testing::PrintToString(bench.ui.errors);
  EXPECT_EQ(bench.Bracket([&] { return p.ProgramID(tessil::kFileImage); }), TESSIL_OK);
  EXPECT_EQ(bench.chip.program, meant.program);
  EXPECT_EQ(bench.chip.eeprom, meant.eeprom);
  EXPECT_TRUE(std::equal(meant.config.begin(), meant.config.begin() + c.config_bytes,
                         bench.chip.config.begin(), bench.chip.config.end()));

  EXPECT_EQ(bench.Bracket([&] { return p.ReadMem(); }), TESSIL_OK);
  EXPECT_EQ(bench.Bracket([&] { return p.ReadConfig(); }), TESSIL_OK);
  EXPECT_EQ(bench.Bracket([&] { return p.ReadID(); }), TESSIL_OK);
  EXPECT_EQ(*p.image(tessil::kChipImage), meant);

  // The checksum counts every configuration byte of the part, and only those.
  std::uint16_t file_sum = 0, chip_sum = 0;
  EXPECT_EQ(p.ComputeGeneralChecksum(&file_sum, tessil::kFileImage), TESSIL_OK);
  EXPECT_EQ(p.ComputeGeneralChecksum(&chip_sum, tessil::kChipImage), TESSIL_OK);
  EXPECT_EQ(chip_sum, file_sum);
  Image plus_one = meant;
  ++plus_one.config[c.config_bytes - 2];
  EXPECT_EQ(tessil::kit::Checksum(plus_one, device), static_cast<std::uint16_t>(file_sum + 1));

  const auto written = bench.dir / "read.hex";
  ASSERT_EQ(p.UnParseFile(written.c_str(), tessil::kChipImage), TESSIL_OK);
  EXPECT_EQ(tessil::kit::ReadHexFile(written, device).image, meant);
  EXPECT_TRUE(bench.ui.errors.empty()) << testing::PrintToString(bench.ui.errors);

  // User-ID bytes past the 8 the images hold are refused, not dropped.
  const auto ids = bench.dir / "ids.hex";
  std::ofstream(ids) << ":020000040020DA\n:0100100001EE\n:00000001FF\n";
  EXPECT_EQ(p.ParseFile(ids.c_str()), TESSIL_REFUSED);
  ASSERT_FALSE(bench.ui.errors.empty());
  EXPECT_NE(bench.ui.errors.back().find("line 2"), std::string::npos) << bench.ui.errors.back();
  EXPECT_EQ(*p.image(tessil::kFileImage), meant);
}

INSTANTIATE_TEST_SUITE_P(Parts, EightBitPlugin,
                         testing::Values(Case{"PIC18F46Q43", ":020000040038C2", 10},
                                         Case{"PIC18F46Q84", ":020000040038C2", 35}),
                         [](const auto& info) { return std::string(info.param.part); });

TEST(EightBitPlugin, AQ10IsReadIntoTheImagesButNotWritten) {
  Bench bench("PIC18F26Q10");
  bench.chip.eeprom[3] = 0x77;
  auto& p = *bench.plugin;
  EXPECT_EQ(bench.Bracket([&] { return p.ReadMem(); }), TESSIL_OK);
  EXPECT_EQ(p.image(tessil::kChipImage)->eeprom[3], 0x77);

  const auto before = bench.chip.program;
  EXPECT_NE(bench.Bracket([&] { return p.ProgramMem(tessil::kChipImage); }), TESSIL_OK);
  ASSERT_EQ(bench.ui.errors.size(), 1u);
  EXPECT_NE(bench.ui.errors[0].find("Nothing was written"), std::string::npos)
      << bench.ui.errors[0];
  EXPECT_EQ(bench.chip.program, before);

  // A refused configuration or ID write is no failed verification, and the reason is shown.
  ASSERT_EQ(p.ShowDLL(7), TESSIL_OK);
  ASSERT_EQ(p.SetIDValue(0, 0x12, tessil::kChipImage), TESSIL_OK);
  const auto config = bench.chip.config, id = bench.chip.user_id;
  for (auto write : {&IcspPlugin::ProgramConfig, &IcspPlugin::ProgramID}) {
    bench.ui.errors.clear();
    bench.ui.owners.clear();
    EXPECT_EQ(bench.Bracket([&] { return (p.*write)(tessil::kChipImage); }), TESSIL_FAILED);
    ASSERT_EQ(bench.ui.errors.size(), 1u);
    EXPECT_NE(bench.ui.errors[0].find("Nothing was written"), std::string::npos);
    EXPECT_EQ(bench.ui.owners[0], 7u);
  }
  EXPECT_EQ(bench.chip.config, config);
  EXPECT_EQ(bench.chip.user_id, id);

  // Its EEPROM goes to 31 0000h in a HEX file.
  const auto written = bench.dir / "q10.hex";
  ASSERT_EQ(p.UnParseFile(written.c_str(), tessil::kChipImage), TESSIL_OK);
  EXPECT_NE(pic18sim::test::ReadText(written).find(":020000040031C9"), std::string::npos);
}

}  // namespace
}  // namespace pic18icsp
