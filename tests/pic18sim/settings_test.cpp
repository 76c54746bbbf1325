// The simulator's part of the settings store.
#include <gtest/gtest.h>

#include "plugins/pic18sim/core/sim_settings.h"
#include "settings/memory_store.h"

namespace pic18sim {
namespace {

TEST(SimSettings, MissingOrMistypedValuesReadAsDefaults) {
  tessil::MemoryStore store;
  const SettingsForm defaults{{2, 0x80, 1, 4, 8, 0x20, 0x10, 0x20, 0x10, 0x10, 0xFF, 0x10, 0x378},
                              {}};
  EXPECT_EQ(LoadSettings(store), defaults);
  store.CreateKey(kHardwareKey);
  store.CreateKey(kSimulatorKey);
  store.Write(kHardwareKey, "clock_mask", std::string("7"));  // text where a number belongs
  store.Write(kSimulatorKey, "Connected", std::string("no"));
  store.Write(kSimulatorKey, "ChipType", std::uint32_t{452});
  store.Write(kSimulatorKey, "RowTime", std::string("fast"));
  EXPECT_EQ(LoadSettings(store), LoadSettings(tessil::MemoryStore{}));
  store.Write(kSimulatorKey, "ChipType", std::string("PIC16F84"));  // not a part we know
  EXPECT_EQ(LoadSettings(store).switches.chip, "PIC18F452");
}

TEST(SimSettings, SavedValuesReadBack) {
  tessil::MemoryStore store;
  SettingsForm form;
  for (std::size_t i = 0; i < form.hardware.size(); ++i)
    form.hardware[i] = 0xFFFFFFF0u + static_cast<std::uint32_t>(i);
  form.switches = {false, false, "PIC18F2550", true, 0};
  SaveSettings(store, form);
  EXPECT_EQ(LoadSettings(store), form);
  EXPECT_TRUE(store.KeyExists("\\software\\tessil\\dll\\simulator"));
}

}  // namespace
}  // namespace pic18sim
