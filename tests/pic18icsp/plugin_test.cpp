// Every entry point of the ICSP plug-in over the pin-level chip model: the result codes the
// program relies on, the images, the dialogs as a scripted user answers them, and the lines left
// safe on every way out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>

#include "plugins/kit/core/intel_hex.h"
#include "plugins/pic18icsp/icsp_plugin.h"
#include "plugins/pic18icsp/model/four_bit_chip.h"
#include "plugins/pic18icsp/model/model_port.h"
#include "settings/memory_store.h"
#include "tests/pic18sim/test_support.h"

namespace pic18icsp {
namespace {

using model::FourBitChip;
using model::ModelPort;
using testing::HasSubstr;

// A user who answers as told and remembers what was said to them.
class ScriptedUi : public Ui {
 public:
  std::optional<SettingsForm> EditSettings(std::uintptr_t, const SettingsForm& form,
                                           const Test& test) override {
    shown_form = form;
    if (test) test_said = test(edit ? *edit : form);
    return edit;
  }
  bool Confirm(std::uintptr_t, std::string_view text) override {
    questions.emplace_back(text);
    return confirm;
  }
  void BeginProgress(std::string_view, std::uint32_t) override { ++progress_windows; }
  bool Progress(std::uint32_t) override { return --steps_left != 0; }
  void ReportError(std::uintptr_t, std::string_view text) override { errors.emplace_back(text); }

  std::optional<SettingsForm> edit;
  SettingsForm shown_form;
  std::string test_said;
  bool confirm = true;
  std::vector<std::string> questions;
  int progress_windows = 0;
  long steps_left = -1;  // Progress answers false when it reaches 0
  std::vector<std::string> errors;
};

class Plugin : public testing::Test {
 protected:
  void Start(const char* chip_name = "PIC18F452") {
    if (chip_name) chip = std::make_unique<FourBitChip>(*model::FindChipSpec(chip_name));
    plugin = std::make_unique<IcspPlugin>(
        PluginSetup{.open_store = [this] { return std::make_unique<Shared>(store); },
                    .ui = &ui,
                    .open_port = [this](const HardwareValues& v, const PluginOptions& o,
                                        std::chrono::nanoseconds step) -> std::unique_ptr<Port> {
                      if (port_missing) throw PortError("No parallel port at 0x378.");
                      auto p = std::make_unique<ModelPort>(
                          chip.get(), model::CircuitFromValues(v, o.pgm_mask), step);
                      port = p.get();
                      if (pull_cable_after) p->PullCableAfter(pull_cable_after);
                      return p;
                    }});
    ASSERT_EQ(plugin->ShowDLL(1), TESSIL_OK);
    ASSERT_EQ(plugin->InitHardware(), TESSIL_OK);
  }

  // The store outlives each opening, as the program's file does.
  struct Shared : tessil::Store {
    explicit Shared(tessil::MemoryStore& s) : s(s) {}
    bool KeyExists(std::string_view key) const override { return s.KeyExists(key); }
    void CreateKey(std::string_view key) override { s.CreateKey(key); }
    std::optional<tessil::StoreValue> Read(std::string_view k, std::string_view n) const override {
      return s.Read(k, n);
    }
    void Write(std::string_view k, std::string_view n, const tessil::StoreValue& v) override {
      s.Write(k, n, v);
    }
    tessil::MemoryStore& s;
  };

  bool LinesSafe() const {
    return !port || model::CircuitFromValues(DefaultHardwareValues(), 0).ToPins(port->last_out()) ==
                        model::Pins{};
  }

  // A gpasm-built program loaded as the file image.
  void LoadSample(const std::string& config = "    CONFIG OSC=HS, WDT=OFF, LVP=OFF\n") {
    const auto hex = pic18sim::test::Assemble(
        dir.path(), "sample", "18f452", pic18sim::test::SampleProgram("18f452", 32768, config));
    ASSERT_EQ(plugin->ParseFile(hex.c_str()), TESSIL_OK) << testing::PrintToString(ui.errors);
  }

  // A power bracket as the program makes it.
  template <class Call>
  std::uint8_t Bracket(Call call) {
    plugin->InitHardware();
    plugin->PowerOn();
    const std::uint8_t result = call();
    plugin->PowerOff();
    return result;
  }

  pic18sim::test::TempDir dir;
  tessil::MemoryStore store;
  ScriptedUi ui;
  std::unique_ptr<FourBitChip> chip;
  ModelPort* port = nullptr;
  bool port_missing = false;
  std::uint64_t pull_cable_after = 0;
  std::unique_ptr<IcspPlugin> plugin;
};

TEST_F(Plugin, ProgramsAFileReadsItBackAndErasesTheChip) {
  Start();
  LoadSample();
  const tessil::kit::Image file = *plugin->image(tessil::kFileImage);

  EXPECT_EQ(Bracket([&] { return plugin->ProgramMem(tessil::kFileImage); }), TESSIL_OK)
      << testing::PrintToString(ui.errors);
  EXPECT_EQ(Bracket([&] { return plugin->ProgramConfig(tessil::kFileImage); }), TESSIL_OK);
  EXPECT_EQ(Bracket([&] { return plugin->ProgramID(tessil::kFileImage); }), TESSIL_OK);
  EXPECT_EQ(chip->program, file.program);
  EXPECT_EQ(chip->eeprom, file.eeprom);
  EXPECT_EQ(chip->id, file.id);
  EXPECT_TRUE(chip->record().faults.empty()) << testing::PrintToString(chip->record().faults);
  EXPECT_TRUE(LinesSafe());

  EXPECT_EQ(Bracket([&] { return plugin->ReadMem(); }), TESSIL_OK);
  EXPECT_EQ(Bracket([&] { return plugin->ReadConfig(); }), TESSIL_OK);
  EXPECT_EQ(Bracket([&] { return plugin->ReadID(); }), TESSIL_OK);
  EXPECT_EQ(*plugin->image(tessil::kChipImage), file);
  std::uint16_t file_sum = 0, chip_sum = 0;
  plugin->ComputeGeneralChecksum(&file_sum, tessil::kFileImage);
  plugin->ComputeGeneralChecksum(&chip_sum, tessil::kChipImage);
  EXPECT_EQ(chip_sum, file_sum);

  ui.confirm = false;  // the user says no: nothing happens
  EXPECT_EQ(Bracket([&] { return plugin->DoBulkErase(1); }), TESSIL_ABORTED);
  EXPECT_EQ(chip->program, file.program);
  ui.confirm = true;
  EXPECT_EQ(Bracket([&] { return plugin->DoBulkErase(1); }), TESSIL_OK);
  EXPECT_EQ(ui.questions.size(), 2u);
  EXPECT_EQ(Bracket([&] { return plugin->ReadMem(); }), TESSIL_BLANK);
  EXPECT_TRUE(LinesSafe());

  store.CreateKey(kPluginKey);
  store.Write(kPluginKey, "ConfirmErase", std::uint32_t{0});
  EXPECT_EQ(Bracket([&] { return plugin->DoBulkErase(1); }), TESSIL_OK);
  EXPECT_EQ(ui.questions.size(), 2u);  // not asked again
}

TEST_F(Plugin, TellsWhetherTheProgrammerAndAChipAnswer) {
  Start();
  std::uint8_t area[TESSIL_REVDEV_SIZE];
  EXPECT_EQ(plugin->IsHWPresent(), TESSIL_OK);
  EXPECT_EQ(Bracket([&] { return plugin->ReadRevDev(area); }), TESSIL_DEVICE_FOUND);
  EXPECT_STREQ(reinterpret_cast<char*>(area), "PIC18F452");

  // The wrong part chosen: not found.
  store.CreateKey(kPluginKey);
  store.Write(kPluginKey, "Device", std::string("PIC18F4520"));
  EXPECT_NE(Bracket([&] { return plugin->ReadRevDev(area); }), TESSIL_DEVICE_FOUND);
  EXPECT_TRUE(LinesSafe());

  // No port: 8, and nothing found.
  port_missing = true;
  plugin->programmer().Close();
  EXPECT_EQ(plugin->IsHWPresent(), TESSIL_HW_ABSENT);
  EXPECT_NE(Bracket([&] { return plugin->ReadRevDev(area); }), TESSIL_DEVICE_FOUND);
}

TEST_F(Plugin, AnEmptySocketAbortsAReadWithAMessage) {
  Start(nullptr);
  std::uint8_t area[TESSIL_REVDEV_SIZE];
  EXPECT_EQ(plugin->IsHWPresent(), TESSIL_OK);
  EXPECT_NE(Bracket([&] { return plugin->ReadRevDev(area); }), TESSIL_DEVICE_FOUND);
  EXPECT_EQ(Bracket([&] { return plugin->ReadMem(); }), TESSIL_ABORTED);
  EXPECT_THAT(ui.errors, testing::Contains(HasSubstr("No chip answers")));
}

TEST_F(Plugin, ACodeProtectedChipIsLocked) {
  Start();
  chip->config[8] = 0x00;
  EXPECT_EQ(Bracket([&] { return plugin->ReadConfig(); }), TESSIL_LOCKED);
  EXPECT_EQ(plugin->image(tessil::kChipImage)->config[8], 0x00);
}

TEST_F(Plugin, AFailingCellIsAFailedVerification) {
  Start();
  LoadSample();
  chip->StickBits(0x0000, 0xFF);
  EXPECT_EQ(Bracket([&] { return plugin->ProgramMem(tessil::kFileImage); }), TESSIL_VERIFY_FAILED);
  EXPECT_THAT(ui.errors, testing::Contains(HasSubstr("0x000000")));
  EXPECT_TRUE(LinesSafe());
}

TEST_F(Plugin, ACablePulledMidWriteFailsAndLeavesTheLinesSafe) {
  pull_cable_after = 3000;
  Start();
  LoadSample();
  EXPECT_EQ(Bracket([&] { return plugin->ProgramMem(tessil::kFileImage); }), TESSIL_VERIFY_FAILED);
  EXPECT_FALSE(chip->programming());
}

TEST_F(Plugin, ACancelIsAnAbort) {
  Start();
  LoadSample();
  ui.steps_left = 3;
  EXPECT_EQ(Bracket([&] { return plugin->ProgramMem(tessil::kFileImage); }), TESSIL_ABORTED);
  ui.steps_left = 3;
  EXPECT_EQ(Bracket([&] { return plugin->ReadMem(); }), TESSIL_ABORTED);
  EXPECT_TRUE(ui.errors.empty()) << testing::PrintToString(ui.errors);  // a cancel needs no message
  EXPECT_TRUE(LinesSafe());
}

TEST_F(Plugin, RunTargetPowersTheChipAndEveryOtherWayOutMakesTheLinesSafe) {
  Start();
  EXPECT_EQ(plugin->RunTarget(), TESSIL_OK);
  EXPECT_EQ(port->pins(), (model::Pins{.vdd = true}));
  EXPECT_EQ(plugin->InitHardware(), TESSIL_OK);
  EXPECT_TRUE(LinesSafe());
  EXPECT_EQ(plugin->RunTarget(), TESSIL_OK);
  EXPECT_EQ(plugin->PowerOff(), TESSIL_OK);
  EXPECT_TRUE(LinesSafe());
  EXPECT_EQ(plugin->RunTarget(), TESSIL_OK);
  EXPECT_TRUE(chip->pins().vdd);
  // Unloading destroys the plug-in, which makes the lines safe before it lets the port go.
  plugin.reset();
  EXPECT_EQ(chip->pins(), model::Pins{});
}

TEST_F(Plugin, TheSettingsDialogSavesWhatTheUserSetAndTestsTheChip) {
  Start();
  SettingsForm edited{DefaultHardwareValues(), {}};
  edited.values[kDelayIO] = 100;
  edited.options.device = "PIC18F452";
  ui.edit = edited;
  EXPECT_EQ(plugin->ShowSettings(1), TESSIL_OK);
  EXPECT_EQ(ui.test_said, "PIC18F452, revision 7 (device ID 0x0427)");
  EXPECT_EQ(LoadHardwareValues(store)[kDelayIO], 100u);
  EXPECT_EQ(LoadPluginOptions(store).device, "PIC18F452");
  EXPECT_EQ(plugin->programmer().values()[kDelayIO], 100u);

  // A cancelled dialog changes nothing, even after a Test with other values.
  edited.values[kDelayIO] = 7;
  ui.edit.reset();
  EXPECT_EQ(plugin->ShowSettings(1), TESSIL_OK);
  EXPECT_EQ(plugin->programmer().values()[kDelayIO], 100u);
  EXPECT_EQ(ui.shown_form.values[kDelayIO], 100u);
}

}  // namespace
}  // namespace pic18icsp
