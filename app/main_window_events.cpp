// TMainWindow's event wiring: the controls' signals to the command handlers, the handlers'
// nesting and the close that waits for it, and the input caught while the window is "disabled".
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <utility>

#include "app/main_window.h"
#include "app/splash_window.h"

namespace tessil {

NestingLevel TMainWindow::HandlerScope() {
  return NestingLevel(handlerDepth_, [this] {
    if (!closePending_) return;
    closePending_ = false;
    // From the message loop, once this handler's event (and any error it
    // raised) has been dealt with.
    QTimer::singleShot(0, this, [this] { close(); });
  });
}

void TMainWindow::ConnectEvents() {
  const std::array<std::pair<QToolButton*, Handler>, 4> clicks{{
      {SB_load_, &Commands::SB_loadClick},
      {SB_save_, &Commands::SB_saveClick},
      {SB_download_, &Commands::SB_downloadClick},
      {SB_upload_, &Commands::SB_uploadClick},
  }};
  for (auto [button, handler] : clicks) {
    connect(button, &QToolButton::clicked, this, [this, handler = handler] { Act(handler); });
  }
  // Exit closes the window, so the close sequence runs on this path too.
  connect(SB_exit_, &QToolButton::clicked, this, &QWidget::close);
  connect(DisplayCombo_, &QComboBox::activated, this,
          [this] { Act(&Commands::DisplayComboChange); });
  connect(DisplayCombo_->lineEdit(), &QLineEdit::textEdited, this,
          &TMainWindow::DisplayComboEdited);
  connect(ScrollBar1_, &QScrollBar::valueChanged, this,
          [this] { Act(&Commands::ScrollBar1Change); });
  for (QLineEdit* edit : {IDEdit_, IDEdit_tmp_}) {
    connect(edit, &QLineEdit::textChanged, this, [this] { Act(&Commands::IDEditChange); });
  }
  connect(Timer1_, &QTimer::timeout, this, [this] { Act(&Commands::Timer1Timer); });
  connect(Timer2_, &QTimer::timeout, this, [this] { Act(&Commands::Timer2Timer); });
}

void TMainWindow::Act(Handler handler) {
  if (commands_.Closed()) return;
  const NestingLevel scope = HandlerScope();
  if (hooks.handler) {
    hooks.handler(handler);
  } else {
    (commands_.*handler)();
  }
}

void TMainWindow::DisplayComboEdited(const QString& text) {
  // Typed text selects the entry it names exactly, and no entry otherwise.
  const int index = DisplayCombo_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index != DisplayCombo_->currentIndex()) {
    QLineEdit* edit = DisplayCombo_->lineEdit();
    const int cursor = edit->cursorPosition();
    DisplayCombo_->setCurrentIndex(index);  // also rewrites the edit field
    edit->setText(text);
    edit->setCursorPosition(cursor);
  }
  Act(&Commands::DisplayComboChange);
}

void TMainWindow::SocketMenuRequested(QWidget* socket, const QPoint& position) {
  PopupMenu1_->popup(socket->mapToGlobal(position));
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  // While the splash sequence runs the window takes no input, a close from
  // the window system included.
  if (inputBlocked_) {
    event->ignore();
    return;
  }
  // A plug-in's call can run a message loop of its own (its window, a
  // progress window), where the window system's close arrives. The handler
  // that made the call still uses Settings, the plug-in and the images that
  // the close sequence releases, so the close waits until the outermost
  // handler has returned.
  if (handlerDepth_ > 0) {
    closePending_ = true;
    event->ignore();
    return;
  }
  // Objects the plug-in made (a timer, a window it keeps) can outlive this
  // window and run while the toolkit shuts down: its code stays mapped.
  session_.plugin.KeepUnloadedMapped();
  Act(&Commands::FormClose);
  // The close sequence stopped the splash timer, so nothing else would take
  // a splash that is still up off the screen.
  if (about_) about_->hide();
  event->accept();
}

namespace {
bool IsInput(const QEvent& event) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}
}  // namespace

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (inputBlocked_ && IsInput(*event)) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget->window() == this) return true;
  }
  // The grid has no scrolling of its own: the wheel over it moves ScrollBar1.
  if (watched == StringGrid1_->viewport() && event->type() == QEvent::Wheel) {
    if (ScrollBar1_->isEnabled()) QCoreApplication::sendEvent(ScrollBar1_, event);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tessil
