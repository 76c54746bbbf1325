#include "plugins/kit/qt/progress_window.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "plugins/kit/qt/message.h"

namespace tessil::kit::qt {
namespace {

std::chrono::milliseconds& Delay() {
  static std::chrono::milliseconds delay{300};
  return delay;
}

}  // namespace

void SetProgressDelay(std::chrono::milliseconds delay) {
  Delay() = delay;
}

struct ProgressWindow::State {
  QString what;
  std::uint32_t steps = 0;
  QElapsedTimer started;
  std::unique_ptr<QDialog> window;
  QProgressBar* bar = nullptr;
  bool cancelled = false;
};

ProgressWindow::ProgressWindow(std::string_view name, QString caption)
    : name_(Text(name)), caption_(std::move(caption)) {}
ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::Begin(std::string_view what, std::uint32_t steps) {
  state_ = std::make_unique<State>();
  state_->what = Text(what);
  state_->steps = steps;
  state_->started.start();
}

bool ProgressWindow::Step(std::uint32_t done) {
  if (!state_ || !HaveApplication()) return true;
  State& p = *state_;
  if (!p.window && p.started.elapsed() >= Delay().count()) {
    p.window = std::make_unique<QDialog>(QApplication::activeWindow());
    p.window->setObjectName(name_ + "Progress");
    p.window->setWindowTitle(caption_);
    p.window->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(p.window.get());
    layout->addWidget(new QLabel(p.what + "...", p.window.get()));
    p.bar = new QProgressBar(p.window.get());
    p.bar->setRange(0, static_cast<int>(p.steps));
    layout->addWidget(p.bar);
    auto* cancel = new QPushButton("Cancel", p.window.get());
    cancel->setObjectName("cancel");
    layout->addWidget(cancel, 0, Qt::AlignRight);
    QObject::connect(cancel, &QPushButton::clicked, [&p] { p.cancelled = true; });
    // Closing the window asks to cancel as well.
    QObject::connect(p.window.get(), &QDialog::rejected, [&p] { p.cancelled = true; });
    p.window->show();
    CallHookWhenShown(p.window.get());
  }
  if (p.window) {
    p.bar->setValue(static_cast<int>(done));
    QCoreApplication::processEvents();
  } else {
    // Until the modal window is up, clicks must not reach the host's window and start
    // another operation inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  return !p.cancelled;
}

void ProgressWindow::End() {
  state_.reset();
}

}  // namespace tessil::kit::qt
