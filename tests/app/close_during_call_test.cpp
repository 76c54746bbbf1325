// Closing the main window while a plug-in's call runs an event loop of its own
// (its window, a progress window): the close waits until the outermost handler
// has returned, and no library goes while its code or objects can still run.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <deque>
#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "app/main_window.h"
#include "app/startup.h"
#include "operations/messages.h"
#include "settings/file_store.h"
#include "settings/settings.h"
#include "tests/app/app_environment.h"
#include "tests/fakes/plugin_files.h"

// What the loop plug-in asks the test for, through the executable's exports.
extern "C" {
struct LoopScript {
  const char* entry;
  void (*during)();
  int throwAfter;
};
}

namespace {
LoopScript script{"", nullptr, 0};
std::function<void()> during;
std::vector<std::string> calls;
void During() {
  if (during) during();
}
}  // namespace

extern "C" {
__attribute__((visibility("default"))) const LoopScript* loop_plugin_test_script() {
  return &script;
}
__attribute__((visibility("default"))) void loop_plugin_test_log(const char* entry) {
  calls.emplace_back(entry);
}
}

namespace tessil {
namespace {

#if defined(__SANITIZE_ADDRESS__)
using LeaksOfQtIgnored = __lsan::ScopedDisabler;
#else
struct LeaksOfQtIgnored {};
#endif

std::string LoopPluginPath() {
  return std::string(std::getenv("TESSIL_BUILD_DIR")) + "/tests/app/libloop_plugin.so";
}

QWidget* MainWindowShown() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == "MainWindow" && top->isVisible()) return top;
  }
  return nullptr;
}

class CloseDuringCall : public ::testing::Test {
 protected:
  CloseDuringCall() {
    calls.clear();
    testing::App().errorBoxHook = [this](QMessageBox& box) {
      errors.push_back(box.text().toStdString());
    };
  }
  ~CloseDuringCall() override {
    testing::App().errorBoxHook = nullptr;
    during = nullptr;
    script = {"", nullptr, 0};
  }

  // The loop runs in `entry`; from inside it the test does `what`.
  void Script(const char* entry, std::function<void()> what, bool throwAfter = false) {
    script = {entry, &During, throwAfter};
    during = std::move(what);
  }

  void Open() {
    window = std::make_unique<TMainWindow>(MainWindowSetup{.store = store.Factory(),
                                                           .hooks = {.message = [](QMessageBox&) {},
                                                                     .fileDialog =
                                                                         [this](QFileDialog&) {
                                                                           auto answer =
                                                                               answers.front();
                                                                           answers.pop_front();
                                                                           return answer;
                                                                         }}});
  }
  void SelectPlugin(const std::string& path) {
    answers.push_back(path);
    window->findChild<QMenu*>("PopupMenu1")->actions().at(2)->trigger();
  }
  QToolButton* Button(const char* name) { return window->findChild<QToolButton*>(name); }
  std::string Panel(int i) {
    return window->findChild<QLabel*>(QStringLiteral("Panel%1").arg(i))->text().toStdString();
  }
  std::string Stored(const char* name) {
    Settings settings(store.Factory()());
    settings.OpenKey(keys::kDll);
    return settings.ReadString(name);
  }
  // The window is closed, the close sequence has run, and the window goes:
  // whatever the plug-in left parented to it goes too, running its code.
  void ExpectClosedAndGone() {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000));
    EXPECT_TRUE(window->session().closed);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "_InitHardware");  // the close's, the last call
    window.reset();
    QTest::qWait(10);
  }

  testing::TempStore store;
  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> errors;
  std::unique_ptr<TMainWindow> window;
};

TEST_F(CloseDuringCall, SelectPluginsShowDllFinishesAndStoresThePathFirst) {
  Open();
  Script("_ShowDLL", [&] { window->close(); });
  SelectPlugin(LoopPluginPath());
  EXPECT_TRUE(window->isVisible());  // not while Select Plug-in still ran
  EXPECT_EQ(Stored("filename"), LoopPluginPath());
  ExpectClosedAndGone();
}

TEST_F(CloseDuringCall, TheStartUpReloadsShowDllEndsTheProgram) {
  {
    Settings settings(store.Factory()());
    CheckReleaseAndSeed(settings);
    settings.OpenKey(keys::kDll);
    settings.WriteString("filename", LoopPluginPath());
  }
  Script("_ShowDLL", [] {
    if (QWidget* shown = MainWindowShown()) shown->close();
  });
  // A program whose window went before the loop began would run for ever.
  bool endless = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    endless = true;
    if (QWidget* shown = MainWindowShown()) shown->close();
    QCoreApplication::quit();
  });
  watchdog.start(10'000);
  EXPECT_EQ(RunTessil(testing::App(), {.store = store.Factory()}), 0);
  EXPECT_FALSE(endless);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "_ShowDLL");
  EXPECT_EQ(calls.back(), "_InitHardware");
}

TEST_F(CloseDuringCall, AReadFinishesAndThePluginsTimerOutlivesTheWindow) {
  Open();
  Script("_ReadMem", [&] { window->close(); });
  SelectPlugin(LoopPluginPath());
  window->SetEnabled(Control::SB_download, true);
  Button("SB_download")->click();
  // The read went on to its end against the live plug-in before the close.
  const auto readMem = std::find(calls.begin(), calls.end(), "_ReadMem");
  ASSERT_NE(readMem, calls.end());
  EXPECT_NE(std::find(readMem, calls.end(), "_ReadID"), calls.end());
  EXPECT_EQ(Panel(1), text::kReadComplete);
  ExpectClosedAndGone();
}

TEST_F(CloseDuringCall, APluginReplacedDuringItsCallThatThrowsIsShown) {
  // Qt's signal delivery is built without exception support: an error that
  // passes through it leaves Qt's own guards behind, which are not ours.
  LeaksOfQtIgnored ignored;
  Open();
  Script(
      "_ReadMem", [&] { SelectPlugin(fakes::RecordingLibraryPath()); }, /*throwAfter=*/true);
  SelectPlugin(LoopPluginPath());
  window->SetEnabled(Control::SB_download, true);
  // Through the message loop's error display, as a click would be.
  QTest::mouseClick(Button("SB_download"), Qt::LeftButton);
  EXPECT_EQ(errors, std::vector<std::string>{"the plug-in gave up"});
  EXPECT_EQ(Panel(0), "DLL : librecording.so");
  // Its timer, left on the window, still has its code when the window goes.
  EXPECT_TRUE(fakes::IsLoaded(LoopPluginPath()));
  window.reset();
}

}  // namespace
}  // namespace tessil
