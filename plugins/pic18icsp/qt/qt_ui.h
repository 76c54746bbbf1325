// The ICSP plug-in's windows in Qt Widgets: the kit's progress window, configuration-bits dialog
// and messages, the hardware-settings dialog built on the kit's frame, and the erase question.
#pragma once

#include "plugins/kit/qt/qt_ui.h"
#include "plugins/pic18icsp/ui.h"

namespace pic18icsp::qt {

class QtUi : public tessil::kit::qt::QtUi<Ui> {
 public:
  QtUi() : tessil::kit::qt::QtUi<Ui>("pic18icsp", "PIC18 ICSP programmer") {}

  std::optional<SettingsForm> EditSettings(std::uintptr_t owner, const SettingsForm& form,
                                           const Test& test) override;
  bool Confirm(std::uintptr_t owner, std::string_view text) override;
};

}  // namespace pic18icsp::qt
