// The simulator's settings dialog and progress window, driven offscreen through the dialog hook.
#include "plugins/pic18sim/qt/qt_ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>

#include "plugins/pic18sim/core/simulator.h"
#include "tests/kit/dialog_test_support.h"
#include "tests/pic18sim/test_support.h"

namespace pic18sim {
namespace {

using ::testing::HasSubstr;

using tessil::kit::qt::test::Child;
using tessil::kit::qt::test::Press;

class QtUiTest : public tessil::kit::qt::test::DialogTest {
 protected:
  qt::QtUi ui;
};

// Runs first, before any test has made the QApplication.
TEST(QtUiWithoutApplication, DialogsDoNothingAndProgressNeverCancels) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  qt::QtUi ui;
  EXPECT_EQ(ui.EditSettings(0, SettingsForm{}), std::nullopt);
  const Device& d = DefaultDevice();
  EXPECT_EQ(ui.EditConfig(0, ConfigForm{&d, "", {}, {}}), std::nullopt);
  tessil::kit::qt::SetProgressDelay(std::chrono::milliseconds(0));
  ui.BeginProgress("Reading", 2);
  EXPECT_TRUE(ui.Progress(1));
  ui.EndProgress();
  ui.ReportError(0, "only on stderr");
}

TEST_F(QtUiTest, TheSettingsDialogReturnsWhatTheUserEntered) {
  tessil::kit::qt::SetDialogHook([](QWidget* d) {
    ASSERT_EQ(d->objectName(), "pic18simSettings");
    EXPECT_EQ(Child<QLineEdit>(d, "DelayIO")->text(), "255");
    Child<QLineEdit>(d, "CLOCK_MASK")->setText("0x7");
    Child<QLineEdit>(d, "LPT_port_@")->setText(" 632 ");
    Child<QCheckBox>(d, "connected")->setChecked(false);
    Child<QComboBox>(d, "chipType")->setCurrentText("PIC18F4620");
    Child<QCheckBox>(d, "verifyFault")->setChecked(true);
    Child<QSpinBox>(d, "rowTime")->setValue(0);
    Press(d, QDialogButtonBox::Ok);
  });
  SettingsForm form = LoadSettings(tessil::MemoryStore{});
  std::optional<SettingsForm> edited = ui.EditSettings(0, form);
  ASSERT_TRUE(edited);
  form.hardware[0] = 7;
  form.hardware[12] = 632;
  form.switches = {false, true, "PIC18F4620", true, 0};
  EXPECT_EQ(*edited, form);
}

TEST_F(QtUiTest, AnInvalidValueIsNamedAndTheSettingsDialogStaysOpen) {
  QString warning;
  tessil::kit::qt::SetDialogHook([&](QWidget* d) {
    if (auto* box = qobject_cast<QMessageBox*>(d)) {
      warning = box->text();
      return box->accept();
    }
    Child<QLineEdit>(d, "DelayIO")->setText("fast");
    Press(d, QDialogButtonBox::Ok);  // refused with a message; the dialog stays
    EXPECT_TRUE(d->isVisible());
    Child<QLineEdit>(d, "DelayIO")->setText("12");
    Press(d, QDialogButtonBox::Ok);
  });
  std::optional<SettingsForm> edited = ui.EditSettings(0, SettingsForm{});
  EXPECT_THAT(warning.toStdString(),
              HasSubstr("DelayIO: enter a whole number from 0 to 4294967295"));
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->hardware[10], 12u);
}

TEST_F(QtUiTest, CancelReturnsNothing) {
  tessil::kit::qt::SetDialogHook([](QWidget* d) { Press(d, QDialogButtonBox::Cancel); });
  EXPECT_EQ(ui.EditSettings(0, SettingsForm{}), std::nullopt);
  EXPECT_EQ(ui.EditConfig(0, FormFor("PIC18F452", true)), std::nullopt);
}

TEST_F(QtUiTest, DialogsBelongToTheOwnersWindow) {
  QWidget owner;
  owner.show();
  QWidget* parent = nullptr;
  tessil::kit::qt::SetDialogHook([&](QWidget* d) {
    parent = d->parentWidget();
    EXPECT_TRUE(d->isModal());
    Press(d, QDialogButtonBox::Cancel);
  });
  ui.EditSettings(static_cast<std::uintptr_t>(owner.winId()), SettingsForm{});
  EXPECT_EQ(parent, &owner);
  ui.EditConfig(12345, FormFor("PIC18F452", true));  // not a window of ours: no owner
  EXPECT_NE(parent, &owner);
}

TEST_F(QtUiTest, CancelInTheProgressWindowEndsTheOperationWith10) {
  test::TempDir dir;
  Simulator sim({dir / "chip.hex", nullptr, &ui});
  sim.SetRowTime(std::chrono::microseconds(0));
  tessil::kit::qt::SetProgressDelay(std::chrono::milliseconds(0));
  int windows = 0;
  tessil::kit::qt::SetDialogHook([&](QWidget* d) {
    ASSERT_EQ(d->objectName(), "pic18simProgress");
    EXPECT_TRUE(d->isModal());
    ++windows;
    Child<QPushButton>(d, "cancel")->click();
  });
  sim.InitHardware();
  sim.PowerOn();
  EXPECT_EQ(sim.ProgramMem(0), 10);
  EXPECT_EQ(sim.ReadMem(), 10);
  EXPECT_EQ(sim.DoBulkErase(0), 10);
  EXPECT_EQ(windows, 3);
  tessil::kit::qt::SetDialogHook({});
  EXPECT_EQ(sim.ReadMem(), 3);  // not cancelled: it completes
}

}  // namespace
}  // namespace pic18sim
