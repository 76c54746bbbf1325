// What the ICSP plug-in asks of its user interface: the kit's (progress, the configuration-bits
// dialog, errors), its hardware-settings dialog with a Test button, and a yes/no question. The
// defaults change nothing and answer no.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "plugins/kit/core/ui.h"
#include "plugins/pic18icsp/wiring.h"

namespace pic18icsp {

struct SettingsForm {
  HardwareValues values{};
  PluginOptions options;

  bool operator==(const SettingsForm&) const = default;
};

class Ui : public tessil::kit::Ui {
 public:
  explicit Ui(std::string name = "pic18icsp") : tessil::kit::Ui(std::move(name)) {}

  // Modal, owned by the host's window `owner`; nullopt when cancelled. `test` reads the device
  // ID with the settings as typed and says what it found.
  using Test = std::function<std::string(const SettingsForm&)>;
  virtual std::optional<SettingsForm> EditSettings(std::uintptr_t /*owner*/,
                                                   const SettingsForm& /*form*/,
                                                   const Test& /*test*/) {
    return std::nullopt;
  }
  // A question with Yes and No; true for Yes.
  virtual bool Confirm(std::uintptr_t /*owner*/, std::string_view /*text*/) { return false; }
};

}  // namespace pic18icsp
