#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/serial_port.h"

using tw::test::AppFixture;
using tw::test::Pty;
using tw::test::Utf8;

namespace {

// The controls that opening enables for HID models, closing disables.
std::vector<tw::ui::Control*> HidSet(tw::app::TForm1& f) {
  return {f.ButtonHidMouseLeft, f.ButtonHidMouseRight, f.ButtonHidKeyboardLayout, f.ButtonHidKeyboard,
          f.ButtonHidMouseTest, f.ButtonHidKeyboardTest, f.MemoHidKeyboard,       f.LabelHidMouseX,
          f.LabelHidMouseY,     f.EditHidMouseX,       f.EditHidMouseY,          f.ButtonHidSendMouse,
          f.ComboBoxMouseMultiple};
}

struct OpenCase {
  const char* model;
  bool readAll;
  bool hid;
  int sppData;  // -1: left as it was (disabled from the design)
};

TEST(PortButton, OpenAndCloseSetCaptionsAndButtonsByModel) {
  const OpenCase cases[] = {
      {"", true, false, -1},        {"QM-31D", true, false, -1}, {"QM-32D", true, false, -1},
      {"QM-31", true, false, -1},   {"QM-32", false, false, -1}, {"RZT-70", true, true, 0},
      {"VX-15", true, false, -1},   {"VX-60", true, true, 1},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.model);
    AppFixture app;
    Pty pty;
    app.ports = {pty.Path()};
    app.form.FormCreate();
    auto& f = app.form;
    f.ComboBoxModelNo->SetText(c.model);
    f.ButtonOpenPort->UserClick();
    ASSERT_TRUE(f.PortOpen());
    EXPECT_EQ(Utf8(f.ButtonOpenPort->Text()), "Close");
    EXPECT_EQ(f.ButtonReadAllInfo->Enabled(), c.readAll);
    for (auto* b : {f.ButtonWriteAllInfo, f.ButtonDefaultInfo, f.ButtonSendCommand, f.ButtonMultiSppSendData}) {
      EXPECT_TRUE(b->Enabled()) << b->Name();
    }
    EXPECT_TRUE(f.CheckBoxCommandHex->Enabled());
    for (auto* h : HidSet(f)) EXPECT_EQ(h->Enabled(), c.hid) << h->Name();
    EXPECT_EQ(f.ButtonSendSppData->Enabled(), c.sppData == 1);

    f.MouseTestMode = f.KeyboardTestMode = true;
    f.TimerHid->SetEnabled(true);
    f.ButtonOpenPort->UserClick();
    EXPECT_FALSE(f.PortOpen());
    EXPECT_EQ(Utf8(f.ButtonOpenPort->Text()), "Open");
    for (auto* b : {f.ButtonReadAllInfo, f.ButtonWriteAllInfo, f.ButtonDefaultInfo, f.ButtonSendCommand,
                    f.ButtonMultiSppSendData, f.ButtonSendSppData}) {
      EXPECT_FALSE(b->Enabled()) << b->Name();
    }
    EXPECT_FALSE(f.CheckBoxCommandHex->Enabled());
    for (auto* h : HidSet(f)) {
      // The multiplier keeps whatever state it had.
      EXPECT_EQ(h->Enabled(), h == f.ComboBoxMouseMultiple ? c.hid : false) << h->Name();
    }
    EXPECT_FALSE(f.TimerHid->Enabled());
    EXPECT_FALSE(f.MouseTestMode);
    EXPECT_FALSE(f.KeyboardTestMode);
  }
}

TEST(PortButton, CaptionsFollowTheLanguageAndNeitherMeansChinese) {
  struct Case {
    bool english, chinese;
    const char* open;
    const char* closed;
  };
  for (Case c : {Case{true, false, "Close", "Open"}, Case{false, true, "关闭端口", "打开端口"},
                 Case{false, false, "关闭端口", "打开端口"}}) {
    AppFixture app;
    Pty pty;
    app.ports = {pty.Path()};
    app.form.FormCreate();
    app.form.RadioButtonLanguageChinese->SetChecked(c.chinese);
    app.form.RadioButtonLanguageEnglish->SetChecked(c.english);
    app.form.ButtonOpenPort->UserClick();
    EXPECT_EQ(Utf8(app.form.ButtonOpenPort->Text()), c.open);
    // Switching the language while open keeps the open caption.
    app.form.ApplyLanguage();
    EXPECT_EQ(Utf8(app.form.ButtonOpenPort->Text()), c.open);
    app.form.ButtonOpenPort->UserClick();
    EXPECT_EQ(Utf8(app.form.ButtonOpenPort->Text()), c.closed);
  }
}

TEST(PortButton, APortHeldElsewhereFailsSilently) {
  AppFixture app;
  Pty pty;
  app.ports = {pty.Path()};
  app.form.FormCreate();
  tw::platform::SerialPort other;
  ASSERT_TRUE(other.Open(pty.Path()));
  app.form.ButtonOpenPort->UserClick();
  EXPECT_FALSE(app.form.PortOpen());
  EXPECT_EQ(Utf8(app.form.ButtonOpenPort->Text()), "Open");
  EXPECT_FALSE(app.form.ButtonWriteAllInfo->Enabled());
  EXPECT_TRUE(app.messages.empty());
  EXPECT_TRUE(app.errors.empty());
  other.Close();
  app.form.ButtonOpenPort->UserClick();
  EXPECT_TRUE(app.form.PortOpen());
}

TEST(PortButton, NoPortSelectedFailsSilently) {
  AppFixture app;
  app.form.FormCreate();
  app.form.ButtonOpenPort->UserClick();
  EXPECT_FALSE(app.form.PortOpen());
  EXPECT_TRUE(app.messages.empty());
}

TEST(RefreshPort, ClosedPortLetsTheCommandGoOnAndQueuesNothing) {
  AppFixture app;
  app.form.FormCreate();
  EXPECT_TRUE(app.form.RefreshPort());
  EXPECT_FALSE(app.form.SendText("AT\r\n"));
  EXPECT_EQ(app.form.RichEdit1->Length(), 0u);
}

TEST(RefreshPort, UnpluggedDeviceReportsPortErrorAndLeavesTheCaption) {
  for (bool english : {true, false}) {
    AppFixture app;
    Pty pty;
    app.ports = {pty.Path()};
    app.form.FormCreate();
    app.form.RadioButtonLanguageChinese->SetChecked(!english);
    app.form.ButtonOpenPort->UserClick();
    ASSERT_TRUE(app.form.PortOpen());
    pty.CloseMaster();
    EXPECT_FALSE(app.form.RefreshPort());
    EXPECT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(Utf8(app.messages.at(0)), english ? "Port Error" : "端口错误");
    EXPECT_FALSE(app.form.PortOpen());
    EXPECT_EQ(Utf8(app.form.ButtonOpenPort->Text()), english ? "Close" : "关闭端口");
    EXPECT_TRUE(app.form.ButtonWriteAllInfo->Enabled());
  }
}

// The rate is read off the open line right after the pick, before anything
// could reopen the port with the new selection.
TEST(BaudRate, APickTakesEffectOnTheOpenPortAtOnceAndAClosedPortStaysClosed) {
  AppFixture app;
  Pty pty;
  app.ports = {pty.Path()};
  app.form.FormCreate();
  app.form.ComboBoxBaudrate->UserPick(6);  // 115200, port closed
  EXPECT_FALSE(app.form.PortOpen());
  app.form.ButtonOpenPort->UserClick();
  ASSERT_TRUE(app.form.PortOpen());
  EXPECT_EQ(pty.Rate(), 115200);
  for (int index : {13, 0, 9}) {
    app.form.ComboBoxBaudrate->UserPick(index);
    EXPECT_EQ(pty.Rate(), std::stoi(app.form.ComboBoxBaudrate->Text())) << "picked " << index;
  }
  EXPECT_TRUE(app.errors.empty());
}

TEST(RefreshPort, ReopensWithTheCurrentSelectionsAndKeepsWorking) {
  AppFixture app;
  Pty pty;
  app.ports = {pty.Path()};
  app.form.FormCreate();
  app.form.ButtonOpenPort->UserClick();
  app.form.ComboBoxBaudrate->UserPick(13);  // 3686400, applied at once
  app.form.ComboBoxMultiSppSendDataChannel->UserPick(2);
  ASSERT_TRUE(app.form.RefreshPort());
  EXPECT_TRUE(app.form.PortOpen());
  EXPECT_TRUE(app.form.SendText("AT\r\n"));
  EXPECT_EQ(pty.Read(4), "AT\r\n");
  EXPECT_TRUE(app.errors.empty());
}

TEST(Traffic, SentTextIsRedReceivedBlockIsBlueAndRepliesFollowTheirBlock) {
  AppFixture app;
  Pty pty;
  app.ports = {pty.Path()};
  app.form.FormCreate();
  app.form.ButtonOpenPort->UserClick();
  ASSERT_TRUE(app.form.SendText("AT+NAME?\r\n"));
  EXPECT_EQ(pty.Read(10), "AT+NAME?\r\n");
  std::vector<std::size_t> logLengthAtReply;
  app.form.OnReply = [&](const std::uint8_t* r, int n) {
    app.replies.emplace_back(reinterpret_cast<const char*>(r), n);
    logLengthAtReply.push_back(app.form.RichEdit1->Length());
  };
  pty.Write("+NAME:abc\r\nOK\r\n");
  ASSERT_TRUE(app.PumpUntil([&] { return app.replies.size() == 2; }));
  EXPECT_EQ(app.replies, (std::vector<std::string>{"+NAME:abc", "OK"}));
  const std::string log = app.form.RichEdit1->Text();
  EXPECT_EQ(log, "AT+NAME?\r\n+NAME:abc\r\nOK\r\n");
  EXPECT_EQ(app.form.RichEdit1->ColourAt(0), tw::ui::clRed);
  EXPECT_EQ(app.form.RichEdit1->ColourAt(10), tw::ui::clBlue);
  for (std::size_t at : logLengthAtReply) EXPECT_EQ(at, log.size()) << "the block is logged before its replies";
}

TEST(Traffic, BareModelRepliesAreWholeBlocks) {
  AppFixture app;
  Pty pty;
  app.ports = {pty.Path()};
  app.form.FormCreate();
  app.form.ComboBoxModelNo->SetText("QM-32D");
  app.form.ButtonOpenPort->UserClick();
  pty.Write("OK9600");
  ASSERT_TRUE(app.PumpUntil([&] { return !app.replies.empty(); }));
  EXPECT_EQ(app.replies, (std::vector<std::string>{"OK9600"}));
}

}  // namespace
