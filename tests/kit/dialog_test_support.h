// What the tests of plug-in dialogs share: a QApplication for the suite, finding and pressing
// widgets, and configuration forms of real parts.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <chrono>

#include "plugins/kit/core/config_header.h"
#include "plugins/kit/core/ui.h"
#include "plugins/kit/qt/message.h"
#include "plugins/kit/qt/progress_window.h"

namespace tessil::kit::qt::test {

template <class W>
W* Child(QWidget* dialog, const char* name) {
  W* w = dialog->findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

inline void Press(QWidget* dialog, QDialogButtonBox::StandardButton which) {
  dialog->findChild<QDialogButtonBox*>()->button(which)->click();
}

inline void SelectItemStartingWith(QComboBox* combo, const QString& start) {
  for (int i = 0; i < combo->count(); ++i) {
    if (combo->itemText(i).startsWith(start)) return combo->setCurrentIndex(i);
  }
  ADD_FAILURE() << "no item " << start.toStdString();
}

// The suite's QApplication lives from its first test to its last; each test leaves the hook
// and the progress delay as it found them.
class DialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "dialog_test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  void TearDown() override {
    SetDialogHook({});
    SetProgressDelay(std::chrono::milliseconds(300));
  }

  static ConfigForm FormFor(const char* part, bool named) {
    const Device& d = *FindDevice(part);
    ConfigForm form{&d, "Configuration bits", ErasedImage(d).config, {}};
    if (named) form.settings = LoadConfigSettings("/usr/share/gputils/header", d);
    return form;
  }

 private:
  static inline QApplication* app_ = nullptr;
};

}  // namespace tessil::kit::qt::test
