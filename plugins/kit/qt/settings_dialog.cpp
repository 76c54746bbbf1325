#include "plugins/kit/qt/settings_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "plugins/kit/qt/message.h"

namespace tessil::kit::qt {

SettingsDialog::SettingsDialog(QWidget* parent, std::string_view name)
    : QDialog(parent), name_(name), layout_(new QVBoxLayout(this)) {
  setObjectName(Text(name) + "Settings");
  setWindowTitle("Hardware settings");
}

namespace {

// Masks and the port address read best in hexadecimal, as the port's documents give them; the
// inversion flags and the delays are plain counts.
QString ValueText(std::string_view name, std::uint32_t value) {
  const bool hex = name.ends_with("_MASK") || name == "LPT_port_@";
  return hex ? "0x" + QString::number(value, 16).toUpper() : QString::number(value);
}

// Two columns, so that the dialog fits a 768-pixel screen: each line's mask beside its inversion
// (the table holds the five masks, then the five inversions), then the delays, then the port.
std::pair<int, int> GridCell(std::size_t i) {
  constexpr std::size_t kLines = 5;
  return i < 2 * kLines ? std::pair(int(i % kLines), int(i / kLines))
                        : std::pair(int(kLines + (i - 2 * kLines) / 2), int((i - 2 * kLines) % 2));
}

}  // namespace

void SettingsDialog::AddHardwareValues(const HardwareValues& values) {
  auto* port = new QGroupBox("Programmer hardware", this);
  auto* grid = new QGridLayout(port);
  for (std::size_t i = 0; i < kHardwareValues.size(); ++i) {
    const std::string_view name = kHardwareValues[i].name;
    fields_[i] = new QLineEdit(ValueText(name, values[i]), port);
    fields_[i]->setObjectName(Text(name));
    const auto [row, column] = GridCell(i);
    grid->addWidget(new QLabel(Text(name), port), row, 2 * column);
    grid->addWidget(fields_[i], row, 2 * column + 1);
  }
  values_ = values;
  layout_->addWidget(port);
}

QFormLayout* SettingsDialog::AddGroup(const QString& title) {
  auto* group = new QGroupBox(title, this);
  layout_->addWidget(group);
  return new QFormLayout(group);
}

void SettingsDialog::Accept() {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (!fields_[i]) continue;
    std::optional<std::uint32_t> value = ParseUnsigned(fields_[i]->text().toStdString());
    if (!value) {
      ShowMessage(this, name_, windowTitle(),
                  fields_[i]->objectName() +
                      ": enter a whole number from 0 to 4294967295 (decimal, or hexadecimal "
                      "after 0x).");
      fields_[i]->setFocus();
      return;
    }
    values_[i] = *value;
  }
  if (check_ && !check_()) return;
  accept();
}

bool SettingsDialog::Run() {
  if (!HaveApplication()) return false;
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { Accept(); });
  layout_->addWidget(buttons);
  return RunModal(*this);
}

}  // namespace tessil::kit::qt
