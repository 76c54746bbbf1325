#include "plugins/pic18sim/qt/qt_ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>

#include "plugins/kit/qt/settings_dialog.h"

namespace pic18sim::qt {

using tessil::kit::qt::Text;

std::optional<SettingsForm> QtUi::EditSettings(std::uintptr_t owner, const SettingsForm& form) {
  if (!tessil::kit::qt::HaveApplication()) return std::nullopt;
  tessil::kit::qt::SettingsDialog dialog(tessil::kit::qt::OwnerWindow(owner), name());
  dialog.AddHardwareValues(form.hardware);

  const Switches& s = form.switches;
  QFormLayout* sim = dialog.AddGroup("Simulation");
  auto* connected = new QCheckBox("Programmer connected");
  connected->setObjectName("connected");
  connected->setChecked(s.connected);
  auto* inserted = new QCheckBox("Chip in the socket");
  inserted->setObjectName("inserted");
  inserted->setChecked(s.inserted);
  auto* chip = new QComboBox;
  chip->setObjectName("chipType");
  for (const Device& d : Devices()) chip->addItem(Text(d.name));
  chip->setCurrentText(Text(s.chip));
  auto* fault = new QCheckBox("Verification fault (the first program byte fails)");
  fault->setObjectName("verifyFault");
  fault->setChecked(s.verify_fault);
  auto* row_time = new QSpinBox;
  row_time->setObjectName("rowTime");
  row_time->setRange(0, 1'000'000);
  row_time->setSuffix(" \u00b5s");
  row_time->setValue(static_cast<int>(std::min<std::uint32_t>(s.row_time_us, 1'000'000)));
  sim->addRow(connected);
  sim->addRow(inserted);
  sim->addRow("Chip type", chip);
  sim->addRow(fault);
  sim->addRow("Time per row written", row_time);

  if (!dialog.Run()) return std::nullopt;
  return SettingsForm{
      dialog.hardware_values(),
      {connected->isChecked(), inserted->isChecked(), chip->currentText().toStdString(),
       fault->isChecked(), static_cast<std::uint32_t>(row_time->value())}};
}

}  // namespace pic18sim::qt
