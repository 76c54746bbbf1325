// TMainWindow as View: each effect the command sequences have, carried out on the widgets.
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "app/look.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/splash_window.h"
#include "operations/messages.h"

namespace tessil {

namespace {

// "description|pattern|description|pattern..." as the dialog's name filters;
// several patterns in one entry are separated by ";". A lone description at
// the end is its own pattern.
QStringList NameFilters(const std::string& filter) {
  if (filter.empty()) return {};
  const QStringList parts = ToQ(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    const QString& description = parts[i];
    const QString patterns = i + 1 < parts.size() ? parts[i + 1] : description;
    filters << QStringLiteral("%1 (%2)").arg(description, QString(patterns).replace(';', ' '));
  }
  return filters;
}

// The name field's completer reads folders in the background and lists again
// whenever one arrives, also once the dialog has closed; the list would then
// stay on the screen and take the next click. A closed dialog's completer gets
// no field to list under; the field takes it back when it next has the focus.
void ReleaseNameCompleter(QFileDialog& dialog) {
  auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
  if (name == nullptr || name->completer() == nullptr) return;
  name->completer()->popup()->hide();
  name->completer()->setWidget(nullptr);
}

QFileDialog* MakeFileDialog(QWidget* parent, const char* name, QFileDialog::AcceptMode mode) {
  auto* dialog = new QFileDialog(parent);
  dialog->setObjectName(name);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(mode);
  // Neither dialog insists that the file exists: a typed name of a missing
  // file goes to the plug-in, whose refusal is then reported.
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilters(NameFilters(text::kHexFilter));
  return dialog;
}

}  // namespace

QWidget* TMainWindow::Widget(Control control) const {
  const std::array<QWidget*, 9> widgets{SB_load_,   SB_save_,      SB_download_,
                                        SB_upload_, DisplayCombo_, ScrollBar1_,
                                        Image1_,    Image2_,       const_cast<TMainWindow*>(this)};
  return widgets.at(static_cast<std::size_t>(control));
}

QAction* TMainWindow::Item(MenuItem item) const {
  return items_.at(static_cast<std::size_t>(item));
}

QTimer* TMainWindow::TimerOf(Timer timer) const {
  return timer == Timer::Splash ? Timer1_ : Timer2_;
}

// A control's own enabled state: the main window's state does not hide it.
bool TMainWindow::IsEnabled(Control control) const {
  if (control == Control::MainWindow) return !inputBlocked_;
  return Widget(control)->isEnabledTo(const_cast<TMainWindow*>(this));
}

void TMainWindow::SetEnabled(Control control, bool enabled) {
  if (control != Control::MainWindow) {
    Widget(control)->setEnabled(enabled);
    return;
  }
  // The window takes no mouse or keyboard input while it is "disabled", but
  // keeps its look: disabling the widget would grey every control for the
  // five seconds of the splash. Its input is caught on the way in instead.
  if (inputBlocked_ == !enabled) return;
  inputBlocked_ = !enabled;
  if (inputBlocked_) {
    QCoreApplication::instance()->installEventFilter(this);
  } else {
    QCoreApplication::instance()->removeEventFilter(this);
  }
}

void TMainWindow::SetVisible(Control control, bool visible) {
  Widget(control)->setVisible(visible);
}

bool TMainWindow::IsMenuEnabled(MenuItem item) const {
  return Item(item)->isEnabled();
}
void TMainWindow::SetMenuEnabled(MenuItem item, bool enabled) {
  Item(item)->setEnabled(enabled);
}
bool TMainWindow::IsMenuChecked(MenuItem item) const {
  return Item(item)->isChecked();
}
void TMainWindow::SetMenuChecked(MenuItem item, bool checked) {
  Item(item)->setChecked(checked);
}

void TMainWindow::SetStatusText(StatusPanel panel, const std::string& text) {
  panels_.at(static_cast<std::size_t>(panel))->SetFullText(ToQ(text));
}

int TMainWindow::SelectorIndex() const {
  return DisplayCombo_->currentIndex();
}

// currentIndexChanged is not connected: only user actions run DisplayComboChange.
void TMainWindow::SetSelectorIndex(int index) {
  DisplayCombo_->setCurrentIndex(index);
}

int TMainWindow::ScrollPosition() const {
  return ScrollBar1_->value();
}
void TMainWindow::SetScrollPosition(int position) {
  ScrollBar1_->setValue(position);
}

// A maximum below the minimum would drag the minimum down with it; the
// minimum stays 0, so the range shrinks to that one position instead.
void TMainWindow::SetScrollMaximum(int maximum) {
  ScrollBar1_->setMaximum(std::max(maximum, ScrollBar1_->minimum()));
}

int TMainWindow::GridRowCount() const {
  return StringGrid1_->rowCount();
}
int TMainWindow::GridColCount() const {
  return StringGrid1_->columnCount();
}

void TMainWindow::SetGridCell(int column, int row, const std::string& text) {
  // Grid texts are plain ASCII: Latin-1 is the cheap exact conversion.
  if (QTableWidgetItem* cell = StringGrid1_->item(row, column)) {
    cell->setText(QString::fromLatin1(text.data(), qsizetype(text.size())));
  }
}

std::string TMainWindow::IdText() const {
  return FromQ(IDEdit_->text());
}
void TMainWindow::SetIdText(const std::string& text) {
  IDEdit_->setText(ToQ(text));
}
bool TMainWindow::IsIdModified() const {
  return IDEdit_->isModified();
}
std::string TMainWindow::IdTmpText() const {
  return FromQ(IDEdit_tmp_->text());
}
void TMainWindow::SetIdTmpText(const std::string& text) {
  IDEdit_tmp_->setText(ToQ(text));
}

void TMainWindow::SetChecksumText(const std::string& text) {
  ChecksumCaption_->setText(ToQ(text));
}

void TMainWindow::ShowMessage(const std::string& text, const std::string& caption,
                              MessageIcon icon) {
  QMessageBox box(icon == MessageIcon::Stop ? QMessageBox::Critical : QMessageBox::Warning,
                  ToQ(caption), ToQ(text), QMessageBox::Ok, this);
  if (hooks.message) {
    hooks.message(box);
  } else {
    box.exec();
  }
}

std::optional<std::string> TMainWindow::RunOpenDialog(const FileDialogSetup& setup) {
  if (!OpenDialog1_) OpenDialog1_ = MakeFileDialog(this, "OpenDialog1", QFileDialog::AcceptOpen);
  return RunFileDialog(*OpenDialog1_, setup);
}

std::optional<std::string> TMainWindow::RunSaveDialog(const FileDialogSetup& setup) {
  if (!SaveDialog1_) SaveDialog1_ = MakeFileDialog(this, "SaveDialog1", QFileDialog::AcceptSave);
  return RunFileDialog(*SaveDialog1_, setup);
}

std::optional<std::string> TMainWindow::RunFileDialog(QFileDialog& dialog,
                                                      const FileDialogSetup& setup) {
  if (setup.filter) dialog.setNameFilters(NameFilters(*setup.filter));
  if (setup.title) {
    const bool open = dialog.acceptMode() == QFileDialog::AcceptOpen;
    dialog.setWindowTitle(!setup.title->empty()
                              ? ToQ(*setup.title)
                              : QString(open ? text::kOpenTitle : text::kSaveAsTitle));
  }
  if (setup.defaultExtension) {
    QString suffix = ToQ(*setup.defaultExtension);
    if (suffix.startsWith('.')) suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
  }
  if (setup.folder) dialog.setDirectory(QFile::decodeName(setup.folder->c_str()));
  if (setup.fileName) {
    if (setup.fileName->empty()) {
      // selectFile ignores an empty name, so the last choice would stay
      // selected; clear the dialog's name field and file list selection.
      if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit")) name->clear();
      for (auto* view : dialog.findChildren<QAbstractItemView*>()) view->clearSelection();
    } else {
      dialog.selectFile(QFile::decodeName(setup.fileName->c_str()));
    }
  }

  if (hooks.fileDialog) {
    std::optional<std::string> answer = hooks.fileDialog(dialog);
    if (answer) dialog.selectFile(QFile::decodeName(answer->c_str()));
    return answer;
  }
  const int result = dialog.exec();
  ReleaseNameCompleter(dialog);
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

bool TMainWindow::IsTimerEnabled(Timer timer) const {
  return TimerOf(timer)->isActive();
}

// Enabling a running timer leaves its count alone; only a new interval restarts it.
void TMainWindow::SetTimerEnabled(Timer timer, bool enabled) {
  QTimer* t = TimerOf(timer);
  if (!enabled) {
    t->stop();
  } else if (!t->isActive()) {
    t->start();
  }
}

void TMainWindow::SetTimerInterval(Timer timer, int milliseconds) {
  TimerOf(timer)->setInterval(milliseconds);
}

void TMainWindow::SetSplashVisible(bool visible) {
  if (!about_) return;
  about_->setVisible(visible);
  // Shown, it takes the keyboard focus (its button holds it), so keys and the
  // window system's close keystroke reach it and not the main window.
  if (visible) {
    about_->raise();
    about_->activateWindow();
  }
}

std::uintptr_t TMainWindow::OwnerHandle() const {
  return static_cast<std::uintptr_t>(winId());
}

}  // namespace tessil
