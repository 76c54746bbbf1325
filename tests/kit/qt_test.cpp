// The kit's dialogs, messages and progress window, driven offscreen through the dialog hook.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>

#include "plugins/kit/qt/qt_ui.h"
#include "plugins/kit/qt/settings_dialog.h"
#include "tests/kit/dialog_test_support.h"

namespace tessil::kit::qt {
namespace {

using test::Child;
using test::Press;
using test::SelectItemStartingWith;

class KitQtTest : public test::DialogTest {
 protected:
  QtUi<> ui{"kit", "Kit"};
};

TEST_F(KitQtTest, NamedConfigurationSettingsChangeOnlyTheirBits) {
  SetDialogHook([](QWidget* d) {
    SelectItemStartingWith(Child<QComboBox>(d, "OSC"), "OSC = HS - ");
    SelectItemStartingWith(Child<QComboBox>(d, "WDT"), "WDT = OFF");
    Press(d, QDialogButtonBox::Ok);
  });
  ConfigForm form = FormFor("PIC18F452", true);
  std::optional<ConfigBytes> edited = ui.EditConfig(0, form);
  ASSERT_TRUE(edited);
  ConfigBytes expected = form.config;
  expected[1] = 0x22;  // FOSC = 010, OSCS still off
  expected[3] = 0x0E;  // WDTEN = 0, postscaler unchanged
  EXPECT_EQ(*edited, expected);
}

TEST_F(KitQtTest, AValueNoSettingNamesIsShownAndKept) {
  QString shown;
  SetDialogHook([&](QWidget* d) {
    shown = Child<QComboBox>(d, "OSC")->currentText();
    Press(d, QDialogButtonBox::Ok);
  });
  ConfigForm form = FormFor("PIC18F4520", true);
  form.config[1] = 0x0F;  // FOSC = 1111 is not a listed oscillator
  EXPECT_EQ(ui.EditConfig(0, form), form.config);
  EXPECT_EQ(shown, "(0x0F: none of these)");
}

TEST_F(KitQtTest, WithoutTheHeaderTheBytesThemselvesAreEdited) {
  SetDialogHook([](QWidget* d) {
    EXPECT_EQ(d->findChild<QLineEdit*>("CONFIG1L"), nullptr);  // no such register on this part
    Child<QLineEdit>(d, "CONFIG1H")->setText("22");
    Press(d, QDialogButtonBox::Ok);
  });
  ConfigForm form = FormFor("PIC18F452", false);
  std::optional<ConfigBytes> edited = ui.EditConfig(0, form);
  ASSERT_TRUE(edited);
  form.config[1] = 0x22;
  EXPECT_EQ(*edited, form.config);
}

// An error reaches the user over the program's window; with no window (owner 0) only stderr
// has it.
TEST_F(KitQtTest, AnErrorIsShownOverTheOwnersWindowAndOnlyLoggedWithoutOne) {
  QWidget owner;
  owner.show();
  std::vector<std::pair<QString, QWidget*>> shown;
  SetDialogHook([&](QWidget* d) {
    auto* box = qobject_cast<QMessageBox*>(d);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), "kitMessage");
    EXPECT_EQ(box->windowTitle(), "Kit");
    shown.emplace_back(box->text(), box->parentWidget());
    box->accept();
  });
  ui.ReportError(static_cast<std::uintptr_t>(owner.winId()), "x.hex: line 2: bad checksum");
  ui.ReportError(0, "nobody to show this to");
  EXPECT_EQ(shown,
            (std::vector<std::pair<QString, QWidget*>>{{"x.hex: line 2: bad checksum", &owner}}));
}

// The frame holds the plug-in's own fields beside the thirteen values; the plug-in's check
// runs after the frame's and can keep the dialog open.
TEST_F(KitQtTest, TheSettingsFrameRunsThePluginsCheckAfterItsOwn) {
  SettingsDialog dialog(nullptr, "kit");
  HardwareValues values{};
  values[12] = 888;
  dialog.AddHardwareValues(values);
  auto* port = new QLineEdit("/dev/parport9");
  port->setObjectName("port");
  dialog.AddGroup("My programmer")->addRow("Port", port);
  int checks = 0;
  dialog.SetCheck([&] { return ++checks > 1; });
  SetDialogHook([&](QWidget* d) {
    ASSERT_EQ(d->objectName(), "kitSettings");
    Child<QLineEdit>(d, "LPT_port_@")->setText("0x278");
    Press(d, QDialogButtonBox::Ok);  // the plug-in's check says no: the dialog stays
    EXPECT_TRUE(d->isVisible());
    Press(d, QDialogButtonBox::Ok);
  });
  ASSERT_TRUE(dialog.Run());
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(dialog.hardware_values()[12], 0x278u);
  EXPECT_EQ(port->text(), "/dev/parport9");
}

// Masks and the port address show in hexadecimal and come back unchanged; counts stay decimal.
TEST_F(KitQtTest, TheSettingsFrameShowsMasksAndTheAddressInHex) {
  SettingsDialog dialog(nullptr, "kit");
  HardwareValues values{};
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = kHardwareValues[i].value;
  dialog.AddHardwareValues(values);
  SetDialogHook([&](QWidget* d) {
    EXPECT_EQ(Child<QLineEdit>(d, "DATA_FROM_PIC_MASK")->text(), "0x80");
    EXPECT_EQ(Child<QLineEdit>(d, "LPT_port_@")->text(), "0x378");
    EXPECT_EQ(Child<QLineEdit>(d, "CLOCK_INV")->text(), "32");
    EXPECT_EQ(Child<QLineEdit>(d, "DelayIO")->text(), "255");
    Press(d, QDialogButtonBox::Ok);
  });
  ASSERT_TRUE(dialog.Run());
  EXPECT_EQ(dialog.hardware_values(), values);
}

}  // namespace
}  // namespace tessil::kit::qt
