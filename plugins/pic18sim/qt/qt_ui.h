// The simulator's windows in Qt Widgets: the kit's progress window, configuration-bits dialog
// and messages, and the hardware-settings dialog built on the kit's frame.
#pragma once

#include "plugins/kit/qt/qt_ui.h"
#include "plugins/pic18sim/core/ui.h"

namespace pic18sim::qt {

class QtUi : public tessil::kit::qt::QtUi<Ui> {
 public:
  QtUi() : tessil::kit::qt::QtUi<Ui>("pic18sim", "PIC18 simulator") {}

  std::optional<SettingsForm> EditSettings(std::uintptr_t owner, const SettingsForm& form) override;
};

}  // namespace pic18sim::qt
