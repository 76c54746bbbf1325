// The frame of a plug-in's hardware-settings dialog: the programmer's thirteen values (line masks
// and inversions, delays, parallel-port address), any groups of fields the plug-in adds, and OK /
// Cancel. OK first checks every value the frame holds, names the first wrong one in a message and
// keeps the dialog open; then it asks the plug-in's own check.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "plugins/kit/core/plugin_settings.h"

class QFormLayout;
class QLineEdit;
class QVBoxLayout;

namespace tessil::kit::qt {

class SettingsDialog : public QDialog {
 public:
  // Parented to `parent`, named `<name>Settings`, titled "Hardware settings".
  SettingsDialog(QWidget* parent, std::string_view name);

  // The group "Programmer hardware": a field per value, named after it ("CLOCK_MASK"), taking
  // decimal or 0x-hexadecimal whole numbers.
  void AddHardwareValues(const HardwareValues& values);
  // A group of the plug-in's own fields; the plug-in fills the returned layout.
  QFormLayout* AddGroup(const QString& title);
  // Runs on OK after the frame's own checks; returning false keeps the dialog open (the check
  // tells the user why, for instance with ShowMessage).
  void SetCheck(std::function<bool()> check) { check_ = std::move(check); }

  // Modal; true when the user pressed OK and every check passed.
  bool Run();
  // What the fields of AddHardwareValues hold once Run() returned true.
  const HardwareValues& hardware_values() const { return values_; }

 private:
  void Accept();

  std::string_view name_;
  QVBoxLayout* layout_;
  std::array<QLineEdit*, kHardwareValues.size()> fields_{};
  HardwareValues values_{};
  std::function<bool()> check_;
};

}  // namespace tessil::kit::qt
