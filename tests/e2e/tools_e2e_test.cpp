#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <string>

#include "e2e_fixture.h"

using tw::e2e::SimModule;
using tw::e2e::ScratchDir;
using tw::e2e::Window;

namespace {

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
    out += ' ';
  }
  return out;
}

// Tarnwick on a simulated module of `model`, port open.
struct Session {
  Session(const char* model, const std::string& state = "")
      : sim(model, {}, state), w(dir.path + "/settings") {
    w.Pick("ComboBoxModelNo", model);
    w.Pick("ComboBoxUartPort", QString::fromStdString(sim.Port()));
    w.Click("ButtonOpenPort");
  }
  void TypeMemo(const char* memo, const QString& text, bool enter) {
    QWidget* m = w.Widget(memo);
    m->setFocus();
    QTest::keyClicks(m, text);
    if (enter) QTest::keyClick(m, Qt::Key_Return);
  }
  bool SimReceived(const std::string& bytes) {
    return w.WaitFor([&] { return sim.ReceivedHex().find(Hex(bytes)) != std::string::npos; }, 10);
  }
  ScratchDir dir;  // first, so it goes last
  SimModule sim;
  Window w;
};

TEST(Tools, ATypedQueryIsAnsweredInBlueAndFillsTheForm) {
  Session s("QM-31D", "name=Console31\n");
  ASSERT_TRUE(s.w.form.PortOpen());
  s.TypeMemo("MemoCommand", "AT+NAME?", true);
  s.w.Click("ButtonSendCommand");
  ASSERT_TRUE(s.SimReceived("AT+NAME?\r\n"));
  ASSERT_TRUE(s.w.WaitFor([&] { return s.w.Text("EditDeviceName") == "Console31"; }));
  EXPECT_TRUE(s.w.LogHasLine("+NAME:Console31", qRgb(0, 0, 255)));
  EXPECT_TRUE(s.w.LogHasLine("AT+NAME?", qRgb(255, 0, 0)));

  // The same bytes typed as hex.
  s.w.Click("ButtonClearMemo");
  s.w.Click("CheckBoxCommandHex");
  QTest::keyClick(s.w.Widget("MemoCommand"), Qt::Key_A, Qt::ControlModifier);
  s.TypeMemo("MemoCommand", "41 54 2B 50 53 57 44 3F 0D 0A 0", false);
  s.w.Click("ButtonSendCommand");
  ASSERT_TRUE(s.SimReceived("AT+PSWD?\r\n"));
  EXPECT_TRUE(s.w.LogHasLine("[41 54 2B 50 53 57 44 3F 0D 0A]", qRgb(255, 0, 0)));
  EXPECT_TRUE(s.w.WaitFor([&] { return s.w.LogHasLine("+PSWD:0386", qRgb(0, 0, 255)); }));
}

TEST(Tools, BareConsoleCommandArrivesWithoutALineEnd) {
  Session s("QM-32D", "name=Bare32\n");
  s.TypeMemo("MemoCommand", "AT+NAME?", false);
  s.w.Click("ButtonSendCommand");
  ASSERT_TRUE(s.w.WaitFor([&] { return s.w.Text("EditDeviceName") == "Bare32"; }));
  EXPECT_EQ(s.sim.ReceivedHex(), Hex("AT+NAME?"));
}

TEST(Tools, PioSlotsReadAndWriteRoundTrip) {
  std::string state;
  for (int n = 1; n <= 7; ++n) state += "hidkey" + std::to_string(n) + "=KEY" + std::to_string(n) + "\n";
  Session s("VX-60", state);
  s.w.Click("ButtonExtend");
  s.w.Click("ButtonReadHidKeyCommand");
  ASSERT_TRUE(s.w.WaitFor([&] { return s.w.Text("EditHidKey7Command") == "KEY7"; }));
  for (int n = 1; n <= 7; ++n) {
    std::string edit = "EditHidKey" + std::to_string(n) + "Command";
    EXPECT_EQ(s.w.Text(edit.c_str()).toStdString(), "KEY" + std::to_string(n));
  }
  s.w.Type("EditHidKey2Command", "Ctrl+Alt+Del");
  s.w.Type("EditHidKey6Command", "");
  s.w.Click("ButtonWriteHidKeyCommand");
  ASSERT_TRUE(s.w.WaitFor([&] { return s.sim.State()["hidkey2"] == "Ctrl+Alt+Del"; }));
  EXPECT_TRUE(s.w.WaitFor([&] { return s.sim.State()["hidkey6"].empty(); }));
  s.w.Click("ButtonReadHidKeyCommand");
  ASSERT_TRUE(s.w.WaitFor([&] { return s.w.Text("EditHidKey2Command") == "Ctrl+Alt+Del"; }));
}

TEST(Tools, MultiSppAndSppDataReachTheModuleWithTheirHeaders) {
  {
    Session s("VX-15");
    s.w.Click("ButtonExtend");
    s.TypeMemo("MemoMultiSppSendData", "hello", false);
    s.w.Pick("ComboBoxMultiSppSendDataChannel", "3#");
    EXPECT_TRUE(s.w.form.PortOpen()) << "picking a target keeps the port open";
    s.w.Click("ButtonMultiSppSendData");
    EXPECT_TRUE(s.SimReceived("SPP[3]=05,hello"));
    s.w.Click("ButtonReadLinkInfo");
    EXPECT_TRUE(s.SimReceived("AT+LSC\r\n"));
    EXPECT_TRUE(s.w.WaitFor([&] { return s.w.LogShown().contains("+LSC:"); }));
  }
  {
    Session s("VX-60");
    s.TypeMemo("MemoCommand", "ab", true);
    s.TypeMemo("MemoCommand", "cd", false);
    s.w.Click("ButtonSendSppData");
    EXPECT_TRUE(s.SimReceived("DATA=06,ab\r\ncd"));
  }
}

}  // namespace
