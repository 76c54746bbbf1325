#include "plugins/kit/qt/settings_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "plugins/kit/qt/message.h"

namespace tessil::kit::qt {

SettingsDialog::SettingsDialog(QWidget* parent, std::string_view name)
    : QDialog(parent), name_(name), layout_(new QVBoxLayout(this)) {
  setObjectName(Text(name) + "Settings");
  setWindowTitle("Hardware settings");
}

void SettingsDialog::AddHardwareValues(const HardwareValues& values) {
  auto* port = new QGroupBox("Programmer on the parallel port", this);
  auto* form = new QFormLayout(port);
  for (std::size_t i = 0; i < kHardwareValues.size(); ++i) {
    fields_[i] = new QLineEdit(QString::number(values[i]), port);
    fields_[i]->setObjectName(Text(kHardwareValues[i].name));
    form->addRow(Text(kHardwareValues[i].name), fields_[i]);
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
