#include "plugins/pic18sim/core/sim_settings.h"

#include "plugins/kit/core/device.h"

namespace pic18sim {

SettingsForm LoadSettings(const tessil::Store& store) {
  SettingsForm form;
  form.hardware = LoadHardwareValues(store);
  Switches& s = form.switches;
  auto flag = [&](std::string_view name, bool fallback) {
    std::optional<std::uint32_t> v = ReadNumber(store, kSimulatorKey, name);
    return v ? *v != 0 : fallback;
  };
  s.connected = flag("Connected", s.connected);
  s.inserted = flag("ChipInserted", s.inserted);
  s.verify_fault = flag("VerifyFault", s.verify_fault);
  s.row_time_us = ReadNumber(store, kSimulatorKey, "RowTime").value_or(s.row_time_us);
  if (std::optional<std::string> chip = ReadText(store, kSimulatorKey, "ChipType")) {
    if (const Device* device = FindDevice(*chip, Devices())) s.chip = std::string(device->name);
  }
  return form;
}

void SaveSettings(tessil::Store& store, const SettingsForm& form) {
  SaveHardwareValues(store, form.hardware);
  const Switches& s = form.switches;
  store.CreateKey(kSimulatorKey);
  store.Write(kSimulatorKey, "Connected", std::uint32_t{s.connected});
  store.Write(kSimulatorKey, "ChipInserted", std::uint32_t{s.inserted});
  store.Write(kSimulatorKey, "ChipType", s.chip);
  store.Write(kSimulatorKey, "VerifyFault", std::uint32_t{s.verify_fault});
  store.Write(kSimulatorKey, "RowTime", s.row_time_us);
}

}  // namespace pic18sim
