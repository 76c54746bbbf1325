#include "plugins/pic18icsp/qt/qt_ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "plugins/kit/core/plugin_settings.h"
#include "plugins/kit/qt/message.h"
#include "plugins/kit/qt/settings_dialog.h"
#include "plugins/pic18icsp/engine/family.h"
#include "plugins/pic18icsp/lines.h"

namespace pic18icsp::qt {
namespace {

using tessil::kit::qt::Text;

struct LineRow {
  const char* caption;
  HardwareValue mask;
  HardwareValue inversion;  // kHardwareValueCount: none
  bool status;              // a status-register bit
};

// Every line by its pin, in the order a user traces the cable.
constexpr LineRow kLineRows[] = {
    {"Clock to the chip (PGC)", kClockMask, kClockInv, false},
    {"Data to the chip (PGD)", kDataToPicMask, kDataToPicInv, false},
    {"Data from the chip (PGD)", kDataFromPicMask, kDataFromPicInv, true},
    {"Programming voltage (MCLR/VPP)", kVppMask, kVppInv, false},
    {"Supply (VDD)", kVccMask, kVccInv, false},
};

std::uint32_t Number(const QLineEdit* field) {
  return tessil::kit::ParseUnsigned(field->text().toStdString()).value_or(0);
}

QString Micro(double us) {
  return us >= 1000 ? QString::number(us / 1000, 'g', 4) + " ms"
                    : QString::number(us, 'g', 4) + " \u00b5s";
}

}  // namespace

std::optional<SettingsForm> QtUi::EditSettings(std::uintptr_t owner, const SettingsForm& form,
                                               const Test& test) {
  if (!tessil::kit::qt::HaveApplication()) return std::nullopt;
  tessil::kit::qt::SettingsDialog dialog(tessil::kit::qt::OwnerWindow(owner), name());
  dialog.AddHardwareValues(form.values);
  auto field = [&](std::size_t value) {
    return dialog.findChild<QLineEdit*>(Text(tessil::kPluginValueDefaults[value].name));
  };

  // The plug-in's own values.
  QFormLayout* own = dialog.AddGroup("This plug-in");
  auto* port = new QLineEdit(Text(form.options.port));
  port->setObjectName("Port");
  port->setPlaceholderText(
      "the port at LPT_port_@, a device such as /dev/parport0, ftdi, ftdi:SERIAL or gpio:CHIP");
  auto* device = new QComboBox;
  device->setObjectName("Device");
  device->addItem("auto");
  for (const Family* family : Families())
    for (const Part& part : family->parts) device->addItem(Text(part.name));
  device->setCurrentText(Text(form.options.device));
  auto* low_voltage = new QCheckBox("Low-voltage entry through PGM");
  low_voltage->setObjectName("LowVoltage");
  low_voltage->setChecked(form.options.low_voltage);
  auto* pgm = new QLineEdit(QString::number(form.options.pgm_mask));
  pgm->setObjectName("PGM_MASK");
  auto* confirm = new QCheckBox("Ask before a bulk erase");
  confirm->setObjectName("ConfirmErase");
  confirm->setChecked(form.options.confirm_erase);
  own->addRow("Port", port);
  own->addRow("Part", device);
  own->addRow(low_voltage);
  own->addRow("PGM_MASK", pgm);
  own->addRow(confirm);

  // Each line by its pin on the port as typed, the delays in their units, the first mistake.
  QFormLayout* lines = dialog.AddGroup(Text("The lines on " + PortConnector(form.options.port)));
  auto* lines_box = qobject_cast<QGroupBox*>(lines->parentWidget());
  lines_box->setObjectName("lines");
  std::vector<QLabel*> line_labels;
  for (const LineRow& row : kLineRows) {
    line_labels.push_back(new QLabel);
    lines->addRow(row.caption, line_labels.back());
  }
  auto* pgm_label = new QLabel;
  auto* delays = new QLabel;
  auto* problem = new QLabel;
  problem->setObjectName("problem");
  problem->setWordWrap(true);
  lines->addRow("PGM (low-voltage entry)", pgm_label);
  lines->addRow("Timing", delays);
  lines->addRow(problem);

  auto typed = [&] {
    SettingsForm now = form;
    for (std::size_t i = 0; i < now.values.size(); ++i) now.values[i] = Number(field(i));
    now.options.port = port->text().toStdString();
    now.options.device = device->currentText().toStdString();
    now.options.low_voltage = low_voltage->isChecked();
    now.options.pgm_mask = Number(pgm);
    now.options.confirm_erase = confirm->isChecked();
    return now;
  };
  auto refresh = [&] {
    const SettingsForm now = typed();
    for (std::size_t i = 0; i < std::size(kLineRows); ++i) {
      const LineRow& row = kLineRows[i];
      const std::uint32_t mask = now.values[row.mask];
      const std::string pin = LinePin(now.options.port, mask, row.status);
      const bool inverted = now.values[row.inversion] == kInverted;
      line_labels[i]->setText(Text(pin) + ", mask 0x" + tessil::kit::qt::Hex(mask, 2) +
                              (inverted ? ", inverted by the programmer" : ""));
    }
    pgm_label->setText(now.options.low_voltage
                           ? Text(LinePin(now.options.port, now.options.pgm_mask, false))
                           : "not used");
    lines_box->setTitle(Text("The lines on " + PortConnector(now.options.port)));
    delays->setText("DelayIO " + Micro(now.values[kDelayIO] * 0.01) +
                    " between line changes, DelayProg " + Micro(now.values[kDelayProg] * 100.0) +
                    " per row written");
    problem->setText(Text(CheckSettings(now.values, now.options).value_or("")));
  };
  for (std::size_t i = 0; i < form.values.size(); ++i)
    QObject::connect(field(i), &QLineEdit::textChanged, &dialog, refresh);
  QObject::connect(pgm, &QLineEdit::textChanged, &dialog, refresh);
  QObject::connect(port, &QLineEdit::textChanged, &dialog, refresh);
  QObject::connect(low_voltage, &QCheckBox::toggled, &dialog, refresh);
  refresh();

  // Test: the device ID with the settings as typed.
  QFormLayout* check = dialog.AddGroup("Test");
  auto* button = new QPushButton("Test");
  button->setObjectName("Test");
  auto* found = new QLabel("Reads the device ID of the chip in the socket.");
  found->setObjectName("found");
  found->setWordWrap(true);
  check->addRow(button, found);
  QObject::connect(button, &QPushButton::clicked, &dialog, [&] {
    found->setText(Text(test ? test(typed()) : std::string("No test here.")));
  });

  dialog.SetCheck([&] {
    if (auto wrong = CheckSettings(typed().values, typed().options)) {
      tessil::kit::qt::ShowMessage(&dialog, name(), dialog.windowTitle(), Text(*wrong));
      return false;
    }
    return true;
  });
  if (!dialog.Run()) return std::nullopt;
  SettingsForm result = typed();
  result.values = dialog.hardware_values();
  return result;
}

bool QtUi::Confirm(std::uintptr_t owner, std::string_view text) {
  if (!tessil::kit::qt::HaveApplication()) return false;
  QMessageBox box(QMessageBox::Question, caption(), Text(text), QMessageBox::Yes | QMessageBox::No,
                  tessil::kit::qt::OwnerWindow(owner));
  box.setObjectName(Text(name()) + "Confirm");
  box.setDefaultButton(QMessageBox::Yes);
  tessil::kit::qt::RunModal(box);
  return box.clickedButton() == box.button(QMessageBox::Yes);
}

}  // namespace pic18icsp::qt
