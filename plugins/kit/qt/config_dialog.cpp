#include "plugins/kit/qt/config_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "plugins/kit/qt/message.h"

namespace tessil::kit::qt {

std::optional<ConfigBytes> EditConfig(QWidget* parent, std::string_view name,
                                      const ConfigForm& form) {
  if (!HaveApplication() || !form.device) return std::nullopt;
  QDialog dialog(parent);
  dialog.setObjectName(Text(name) + "Config");
  dialog.setWindowTitle(Text(form.title));
  auto* layout = new QVBoxLayout(&dialog);
  auto* page = new QWidget;
  auto* rows = new QFormLayout(page);
  std::vector<QComboBox*> choices;
  std::vector<std::pair<std::size_t, QLineEdit*>> bytes;

  if (!form.settings.empty()) {
    for (const ConfigSetting& setting : form.settings) {
      auto* combo = new QComboBox(page);
      combo->setObjectName(Text(setting.name));
      // Long descriptions are read in the open list; closed, the boxes fit the dialog.
      combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
      combo->setMinimumContentsLength(32);
      std::optional<std::size_t> selected = SelectedOption(setting, form.config);
      if (!selected) {
        combo->addItem(
            "(0x" + Hex(form.config[setting.index] & setting.mask, 2) + ": none of these)", -1);
      }
      for (std::size_t o = 0; o < setting.options.size(); ++o) {
        const ConfigOption& option = setting.options[o];
        QString item = Text(setting.name) + " = " + Text(option.value);
        if (!option.description.empty()) item += " - " + Text(option.description);
        combo->addItem(item, static_cast<int>(o));
      }
      if (selected) combo->setCurrentIndex(static_cast<int>(*selected));
      combo->setToolTip(
          QString("%1 (0x%2)")
              .arg(Text(ConfigRegisterName(*form.device, setting.index)),
                   Hex(kConfigAddress + static_cast<std::uint32_t>(setting.index), 6)));
      rows->addRow(Text(setting.title), combo);
      choices.push_back(combo);
    }
  } else {
    layout->addWidget(new QLabel(
        "The gputils description of this part is not installed: edit the bytes.", &dialog));
    for (std::size_t i = 0; i < form.device->config.size(); ++i) {
      if (form.device->config[i].mask == 0) continue;
      auto* edit = new QLineEdit(Hex(form.config[i], 2), page);
      edit->setObjectName(Text(ConfigRegisterName(*form.device, i)));
      edit->setValidator(
          new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{1,2}"), edit));
      rows->addRow(QString("%1 (0x%2), bits 0x%3")
                       .arg(Text(ConfigRegisterName(*form.device, i)),
                            Hex(kConfigAddress + static_cast<std::uint32_t>(i), 6),
                            Hex(form.device->config[i].mask, 2)),
                   edit);
      bytes.emplace_back(i, edit);
    }
  }
  auto* scroll = new QScrollArea(&dialog);
  scroll->setWidget(page);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(scroll);

  ConfigBytes edited = form.config;
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    for (auto& [index, edit] : bytes) {
      bool ok = false;
      unsigned value = edit->text().toUInt(&ok, 16);
      if (!ok) {
        ShowMessage(&dialog, name, dialog.windowTitle(),
                    edit->objectName() + ": enter two hexadecimal digits.");
        edit->setFocus();
        return;
      }
      edited[index] = static_cast<std::uint8_t>(value);
    }
    for (std::size_t c = 0; c < choices.size(); ++c) {
      int option = choices[c]->currentData().toInt();
      if (option >= 0)
        ApplyOption(form.settings[c], form.settings[c].options[static_cast<std::size_t>(option)],
                    edited);
    }
    dialog.accept();
  });
  layout->addWidget(buttons);
  dialog.resize(640, 480);
  if (!RunModal(dialog)) return std::nullopt;
  return edited;
}

}  // namespace tessil::kit::qt
