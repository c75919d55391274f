#include <gtest/gtest.h>

#include <QComboBox>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <filesystem>
#include <string>

#include "e2e_fixture.h"

using tw::e2e::SimModule;
using tw::e2e::ScratchDir;
using tw::e2e::Window;

namespace {

const char* const kModels[] = {"QM-31D", "QM-32D", "QM-31", "QM-32", "RZT-70", "VX-15", "VX-60"};

TEST(Panel, ChoosingAModelGreysWhatItDoesNotOffer) {
  const ScratchDir scratch;
  const std::string& dir = scratch.path;
  {
    Window w(dir + "/settings");
    // One control of each kind of row, enabled per model in the selector's order.
    struct Row {
      const char* widget;
      const char* enabled;
    };
    const Row rows[] = {
        {"EditBleSlaveAdvUUID", "1100101"},       {"RadioButtonSppLoopback", "1010101"},
        {"RadioButtonHidBridge", "0000101"},      {"RadioButtonSppSlaveMulti", "0000010"},
        {"EditClassOfDevice", "1010111"},         {"EditLastUsedDeviceAddress", "1010101"},
        {"EditHidKey4Command", "0000001"},        {"ButtonReadLinkInfo", "0000010"},
        {"CheckBoxLedEnable", "1111111"},
    };
    for (int m = 0; m < 7; ++m) {
      SCOPED_TRACE(kModels[m]);
      w.Pick("ComboBoxModelNo", kModels[m]);
      EXPECT_EQ(w.Text("EditDeviceName").toStdString(), kModels[m]) << "the defaults came";
      for (const Row& r : rows) {
        EXPECT_EQ(w.Widget(r.widget)->isEnabled(), r.enabled[m] == '1') << r.widget;
      }
      // The window shows every control exactly as the form holds it.
      for (tw::ui::Control* c : w.form.All()) {
        QWidget* widget = w.window->WidgetFor(*c);
        ASSERT_TRUE(widget) << c->Name();
        EXPECT_EQ(!widget->testAttribute(Qt::WA_Disabled), c->Enabled()) << c->Name();
      }
    }
    // Extend shows the two side groups.
    EXPECT_FALSE(w.Widget("GroupBoxMultiSpp")->geometry().left() < w.window->width());
    w.Click("ButtonExtend");
    EXPECT_EQ(w.Text("ButtonExtend"), "Hide<<");
    EXPECT_GT(w.window->width(), w.Widget("GroupBoxMultiSpp")->geometry().right());
    w.Click("ButtonExtend");
    EXPECT_EQ(w.window->width(), 712);
  }
}

TEST(Panel, QuitAndRestartKeepsTheSelectionsAndTexts) {
  const ScratchDir scratch;
  const std::string& dir = scratch.path;
  SimModule a("QM-31D"), b("VX-60");
  {
    Window w(dir + "/settings");
    w.Pick("ComboBoxUartPort", QString::fromStdString(b.Port()));
    w.Pick("ComboBoxBaudrate", "115200");
    w.Pick("ComboBoxModelNo", "RZT-70");
    w.Click("RadioButtonLanguageChinese");
    w.Type("EditBleSlaveAdvUUID", "1234");
    QWidget* memo = w.Widget("MemoCommand");
    QTest::keyClicks(memo, "AT+NAME=");
    // Chinese arrives as text without a key of its own, as from an input method.
    QKeyEvent chinese(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("蓝牙"));
    QApplication::sendEvent(memo, &chinese);
    QTest::keyClick(w.Widget("MemoCommand"), Qt::Key_Return);
  }
  // A port that comes while the window is closed (an adapter plugged in, a
  // socat link in /dev, here a module of a name that sorts first) moves the
  // picked one down the list: its place alone would restore another port.
  SimModule c("QM-31D");
  {
    Window w(dir + "/settings");
    EXPECT_TRUE(w.errors.empty());
    EXPECT_EQ(w.Text("ComboBoxUartPort").toStdString(), b.Port());
    EXPECT_EQ(w.Text("ComboBoxBaudrate"), "115200");
    EXPECT_EQ(w.Text("ComboBoxModelNo"), "RZT-70");
    EXPECT_TRUE(w.Checked("RadioButtonLanguageChinese"));
    EXPECT_EQ(w.Text("ButtonOpenPort"), QString::fromUtf8("打开端口"));
    EXPECT_EQ(w.Text("MemoCommand"), QString::fromUtf8("AT+NAME=蓝牙\n"));
    EXPECT_EQ(w.form.MemoCommand->Text(), "AT+NAME=\xc0\xb6\xd1\xc0\r\n") << "GBK with CR LF";
    // RZT-70's defaults replace the restored UUIDs.
    EXPECT_EQ(w.Text("EditBleSlaveAdvUUID"), "FFE0");
  }
}

}  // namespace
