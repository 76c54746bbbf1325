#include "plugins/kit/qt/message.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "common/hex_text.h"

namespace tessil::kit::qt {
namespace {

DialogHook& Hook() {
  static DialogHook hook;
  return hook;
}

}  // namespace

void SetDialogHook(DialogHook hook) {
  Hook() = std::move(hook);
}

void CallHookWhenShown(QWidget* dialog) {
  if (Hook()) QTimer::singleShot(0, dialog, [dialog] { Hook()(dialog); });
}

bool HaveApplication() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

QWidget* OwnerWindow(std::uintptr_t owner) {
  if (!HaveApplication()) return nullptr;
  if (owner == 0) return QApplication::activeWindow();
  if (QWidget* widget = QWidget::find(static_cast<WId>(owner))) return widget->window();
  return QApplication::activeWindow();
}

bool RunModal(QDialog& dialog) {
  CallHookWhenShown(&dialog);
  return dialog.exec() == QDialog::Accepted;
}

void ShowMessage(QWidget* parent, std::string_view name, const QString& title,
                 const QString& text) {
  if (!HaveApplication()) return;
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
  box.setObjectName(Text(name) + "Message");
  CallHookWhenShown(&box);
  box.exec();
}

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Hex(std::uint32_t value, int digits) {
  return QString::fromStdString(HexUpper(value, digits));
}

}  // namespace tessil::kit::qt
