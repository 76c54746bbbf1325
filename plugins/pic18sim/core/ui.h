// What the simulator asks of its user interface: the kit's (progress, the configuration-bits
// dialog, errors) and its own hardware-settings dialog. The default changes nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "plugins/kit/core/ui.h"
#include "plugins/pic18sim/core/kit.h"
#include "plugins/pic18sim/core/sim_settings.h"

namespace pic18sim {

class Ui : public tessil::kit::Ui {
 public:
  explicit Ui(std::string name = "pic18sim") : tessil::kit::Ui(std::move(name)) {}

  // Modal, owned by the host's window `owner`; nullopt when cancelled.
  virtual std::optional<SettingsForm> EditSettings(std::uintptr_t /*owner*/,
                                                   const SettingsForm& /*form*/) {
    return std::nullopt;
  }
};

}  // namespace pic18sim
