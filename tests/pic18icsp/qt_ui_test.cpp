// The ICSP plug-in's dialogs offscreen: the HW Settings dialog names each line's pin as typed,
// refuses what cannot be wired, tests the chip with the typed settings, and saves; the erase
// question.
#include "plugins/pic18icsp/qt/qt_ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "tests/kit/dialog_test_support.h"

namespace pic18icsp::qt {
namespace {

using tessil::kit::qt::SetDialogHook;
using tessil::kit::qt::test::Child;
using tessil::kit::qt::test::Press;

class IcspQtTest : public tessil::kit::qt::test::DialogTest {
 protected:
  QtUi ui;
  SettingsForm form{DefaultHardwareValues(), {}};
};

TEST_F(IcspQtTest, SettingsShowEachLineByItsPinAndTestWithWhatIsTyped) {
  std::vector<QString> lines;
  SettingsForm tested;
  QString found;
  SetDialogHook([&](QWidget* d) {
    if (qobject_cast<QMessageBox*>(d)) return;
    for (QLabel* label : d->findChildren<QLabel*>())
      if (label->text().startsWith("pin ")) lines.push_back(label->text());
    Child<QLineEdit>(d, "CLOCK_MASK")->setText("0x10");
    Child<QPushButton>(d, "Test")->click();
    found = Child<QLabel>(d, "found")->text();
    Child<QCheckBox>(d, "ConfirmErase")->setChecked(false);
    Press(d, QDialogButtonBox::Ok);
  });
  const auto edited = ui.EditSettings(0, form, [&](const SettingsForm& typed) {
    tested = typed;
    return std::string("PIC18F452, revision 7 (device ID 0x0427)");
  });
  ASSERT_TRUE(edited);
  EXPECT_THAT(lines,
              testing::Contains(QString("pin 3 (D1), mask 0x02, inverted by the programmer")));
  EXPECT_THAT(lines, testing::Contains(QString("pin 11 (BUSY), mask 0x80")));
  EXPECT_EQ(tested.values[kClockMask], 0x10u);  // the Test used the typed clock pin
  EXPECT_EQ(found, "PIC18F452, revision 7 (device ID 0x0427)");
  EXPECT_EQ(edited->values[kClockMask], 0x10u);
  EXPECT_FALSE(edited->options.confirm_erase);
}

// Typing a Port renames the lines by what they are on that port.
TEST_F(IcspQtTest, SettingsNameTheLinesOnThePortTyped) {
  std::vector<std::pair<QString, QStringList>> shown;
  SetDialogHook([&](QWidget* d) {
    if (qobject_cast<QMessageBox*>(d)) return;
    for (const char* port : {"ftdi", "gpio:gpiochip0", ""}) {
      Child<QLineEdit>(d, "Port")->setText(port);
      QStringList labels;
      for (QLabel* label : d->findChildren<QLabel*>()) labels << label->text();
      shown.emplace_back(Child<QGroupBox>(d, "lines")->title(), labels);
    }
    Press(d, QDialogButtonBox::Cancel);
  });
  EXPECT_FALSE(ui.EditSettings(0, form, {}));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].first, "The lines on the FTDI adapter");
  EXPECT_THAT(shown[0].second,
              testing::Contains(QString("D1, FT232R pin 5 (RXD), mask 0x02, inverted by the "
                                        "programmer")));
  EXPECT_THAT(shown[0].second, testing::Contains(QString("D7, FT232R pin 6 (RI#), mask 0x80")));
  EXPECT_EQ(shown[1].first, "The lines on GPIO chip gpiochip0");
  EXPECT_THAT(shown[1].second, testing::Contains(QString("line offset 7, mask 0x80")));
  EXPECT_EQ(shown[2].first, "The lines on the DB-25 connector");
  EXPECT_THAT(shown[2].second, testing::Contains(QString("pin 11 (BUSY), mask 0x80")));
}

TEST_F(IcspQtTest, SettingsThatCannotBeWiredAreRefused) {
  QString said;
  SetDialogHook([&](QWidget* d) {
    if (auto* box = qobject_cast<QMessageBox*>(d)) {
      said = box->text();
      box->accept();
      return;
    }
    Child<QLineEdit>(d, "VPP_MASK")->setText("2");  // the clock's pin
    EXPECT_THAT(Child<QLabel>(d, "problem")->text().toStdString(), testing::HasSubstr("VPP_MASK"));
    Press(d, QDialogButtonBox::Ok);  // refused: the dialog stays
    Press(d, QDialogButtonBox::Cancel);
  });
  EXPECT_EQ(ui.EditSettings(0, form, {}), std::nullopt);
  EXPECT_THAT(said.toStdString(),
              testing::HasSubstr("VPP_MASK uses a pin another line already uses"));
}

TEST_F(IcspQtTest, TheEraseQuestionTakesYesAndNo) {
  for (auto [button, answer] :
       {std::pair{QMessageBox::Yes, true}, std::pair{QMessageBox::No, false}}) {
    SetDialogHook([button = button](QWidget* d) {
      auto* box = qobject_cast<QMessageBox*>(d);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->objectName(), "pic18icspConfirm");
      box->button(button)->click();
    });
    EXPECT_EQ(ui.Confirm(0, "Erase?"), answer);
  }
}

}  // namespace
}  // namespace pic18icsp::qt
