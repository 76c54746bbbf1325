// The kit's Ui in Qt Widgets: the progress window, the configuration-bits dialog and messages
// parented to the program's window. `Base` is kit::Ui or a plug-in's own extension of it, so
// a plug-in adds its own dialogs beside these:
//
//   class MyQtUi : public tessil::kit::qt::QtUi<MyUi> { ... EditSettings(...) override; };
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "plugins/kit/core/ui.h"
#include "plugins/kit/qt/config_dialog.h"
#include "plugins/kit/qt/message.h"
#include "plugins/kit/qt/progress_window.h"

namespace tessil::kit::qt {

template <class Base = Ui>
class QtUi : public Base {
 public:
  // `name` names the windows (`<name>Progress`, `<name>Config`, `<name>Message`) and the
  // lines on stderr; `caption` titles the progress window and the messages.
  QtUi(std::string name, QString caption)
      : Base(std::move(name)), caption_(std::move(caption)), progress_(this->name(), caption_) {}

  void BeginProgress(std::string_view title, std::uint32_t steps) override {
    progress_.Begin(title, steps);
  }
  bool Progress(std::uint32_t done) override { return progress_.Step(done); }
  void EndProgress() override { progress_.End(); }

  std::optional<ConfigBytes> EditConfig(std::uintptr_t owner, const ConfigForm& form) override {
    return qt::EditConfig(OwnerWindow(owner), this->name(), form);
  }

  // On stderr always; in a message parented to the program's window when there is one.
  void ReportError(std::uintptr_t owner, std::string_view text) override {
    Base::ReportError(owner, text);
    if (owner != 0) ShowMessage(OwnerWindow(owner), this->name(), caption_, Text(text));
  }

 protected:
  const QString& caption() const { return caption_; }

 private:
  QString caption_;
  ProgressWindow progress_;
};

}  // namespace tessil::kit::qt
