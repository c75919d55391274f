#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "pty_pair.h"
#include "ui/gbk.h"

using tw::test::AppFixture;
using tw::test::kModulePort;
using tw::test::PtyPair;
using tw::ui::GbkFromUtf8;

namespace {

// A form with its port open on a pty; the test reads what the module gets.
struct Open {
  explicit Open(const char* model) {
    app.ports = {pty.path()};
    app.form.FormCreate();
    app.form.ComboBoxModelNo->SetText(model);
    app.form.ButtonOpenPort->UserClick();
  }
  std::string Sent(std::size_t want) {
    return want ? pty.Receive(want, std::chrono::seconds(5)) : pty.Receive(1 << 20, std::chrono::milliseconds(150));
  }
  std::string Log() { return app.form.RichEdit1->Text(); }
  bool AllRed() {
    for (std::size_t i = 0; i < app.form.RichEdit1->Length(); ++i) {
      if (app.form.RichEdit1->ColourAt(i) != tw::ui::clRed) return false;
    }
    return true;
  }
  AppFixture app;
  PtyPair pty{kModulePort};
};

TEST(Console, TextAndHexModesForBothDialects) {
  struct Case {
    const char* model;
    bool hex;
    std::string text;
    std::string sent;
    std::string log;
  };
  const Case cases[] = {
      {"QM-31", false, "AT\r\n", "AT\r\n", "AT\r\n"},
      {"QM-32", false, "AT", "AT", "\r\nAT\r\n"},
      {"QM-32D", false, "", "", "\r\n\r\n"},
      {"RZT-70", false, "AT+NAME?\r\nAT+PSWD?\r\n", "AT+NAME?\r\nAT+PSWD?\r\n", "AT+NAME?\r\nAT+PSWD?\r\n"},
      {"QM-31D", true, "01 02 0a", "\x01\x02\x0a", "[01 02 0A]\r\n"},
      {"QM-32D", true, "4154", "AT", "[41 54]\r\n"},
      {"QM-31D", true, "1 2", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.text);
    Open o(c.model);
    o.app.form.CheckBoxCommandHex->SetChecked(c.hex);
    o.app.form.MemoCommand->SetText(c.text);
    o.app.form.ButtonSendCommand->UserClick();
    EXPECT_EQ(o.Sent(c.sent.size()), c.sent);
    if (!c.sent.empty()) {
      EXPECT_EQ(o.Sent(0), "") << "nothing more";
    }
    EXPECT_EQ(o.Log(), c.log);
    EXPECT_TRUE(o.AllRed());
  }
}

// A text restored from the settings can be longer than the link's pending
// limit; that refusal is said, in the chosen language, and nothing goes out.
TEST(Console, ATextPastThePendingLimitIsRefusedWithAMessage) {
  const std::string huge(tw::link::TCommThread::kTransmitGrowLimit, 'a');
  struct Case {
    bool chinese;
    std::string message;
  };
  for (const Case& c : {Case{false, "The command is too long to send"}, Case{true, GbkFromUtf8("指令太长，无法发送")}}) {
    SCOPED_TRACE(c.message);
    Open o("QM-31");
    if (c.chinese) o.app.form.RadioButtonLanguageChinese->UserClick();
    o.app.form.MemoCommand->SetText(huge);
    o.app.form.ButtonSendCommand->UserClick();
    EXPECT_EQ(o.app.messages, (std::vector<std::string>{c.message}));
    EXPECT_EQ(o.Log(), "");
    EXPECT_EQ(o.Sent(0), "");
    // A command that fits still goes.
    o.app.form.MemoCommand->SetText("AT\r\n");
    o.app.form.ButtonSendCommand->UserClick();
    EXPECT_EQ(o.Sent(4), "AT\r\n");
    EXPECT_EQ(o.app.messages.size(), 1u);
  }
  // With the port closed the same text is refused as every text is: silently.
  AppFixture closed;
  closed.form.FormCreate();
  closed.form.MemoCommand->SetText(huge);
  closed.form.ButtonSendCommandClick();
  EXPECT_TRUE(closed.messages.empty());
  EXPECT_TRUE(closed.errors.empty());
}

TEST(Console, AfterAFailedRefreshHexStillLogsAndTextLogsNothing) {
  Open o("QM-31D");
  o.pty.Unplug();
  o.app.form.MemoCommand->SetText("41");
  o.app.form.CheckBoxCommandHex->SetChecked(true);
  o.app.form.ButtonSendCommandClick();
  ASSERT_EQ(o.app.messages, (std::vector<std::string>{"Port Error"}));
  EXPECT_EQ(o.Log(), "");
  o.app.form.ButtonSendCommandClick();  // the port is closed now
  EXPECT_EQ(o.Log(), "[41]\r\n");
  o.app.form.CheckBoxCommandHex->SetChecked(false);
  o.app.form.ButtonSendCommandClick();
  EXPECT_EQ(o.Log(), "[41]\r\n");
}

TEST(SppData, HeadersCarryTheLengthInBytes) {
  struct Case {
    std::string text;
    int channel;  // -1: the SPP data button
    std::string header;
  };
  const Case cases[] = {
      {"hello", -1, "DATA=05,"},
      {std::string(16, 'x'), -1, "DATA=10,"},
      {"ab\r\ncd", -1, "DATA=06,"},
      {std::string(255, 'z'), -1, "DATA=FF,"},
      {"\xc0\xb6\xd1\xc0", -1, "DATA=04,"},
      {"hello", 0, "SPP[0]=05,"},
      {"hello", 1, "SPP[1]=05,"},
      {"hello", 3, "SPP[3]=05,"},
      {std::string(16, 'x'), 5, "SPP[5]=10,"},
      {std::string(255, 'z'), 2, "SPP[2]=FF,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    Open o("VX-60");
    auto& f = o.app.form;
    if (c.channel < 0) {
      f.MemoCommand->SetText(c.text);
      f.ButtonSendSppData->UserClick();
    } else {
      f.MemoMultiSppSendData->SetText(c.text);
      f.ComboBoxMultiSppSendDataChannel->SetItemIndex(c.channel);
      f.ButtonMultiSppSendDataClick();
    }
    EXPECT_EQ(o.Sent(c.header.size() + c.text.size()), c.header + c.text);
    EXPECT_EQ(o.Sent(0), "") << "no line end is sent";
    EXPECT_EQ(o.Log(), c.header + c.text + "\r\n");
    EXPECT_TRUE(o.AllRed());
  }
}

TEST(SppData, TypingIsHeldTo255BytesSoTheHeaderStaysTwoDigits) {
  const std::string zhong = GbkFromUtf8("中");
  std::string typed;
  for (int i = 0; i < 255; ++i) typed += zhong;  // 510 bytes
  std::string held;
  for (int i = 0; i < 127; ++i) held += zhong;  // 254 bytes: the 128th would make 256
  Open o("VX-15");
  auto& f = o.app.form;
  f.ComboBoxModelNo->UserPick(5);  // VX-15 opens the Multi-SPP group
  f.MemoCommand->UserType(typed);
  f.MemoMultiSppSendData->UserType(typed);
  ASSERT_EQ(f.MemoMultiSppSendData->Text(), held);
  ASSERT_EQ(f.MemoCommand->Text(), held);
  f.ButtonSendSppDataClick();
  f.ButtonMultiSppSendDataClick();
  const std::string expected = "DATA=FE," + held + "SPP[0]=FE," + held;
  EXPECT_EQ(o.Sent(expected.size()), expected);
  EXPECT_EQ(o.Sent(0), "");
}

TEST(SppData, ALongerRestoredTextGoesAsSeveralCommandsNeverSplittingACharacter) {
  const std::string zhong = GbkFromUtf8("中");
  std::string chinese = "a";  // 1 + 600 bytes: the first piece ends on a whole character
  for (int i = 0; i < 300; ++i) chinese += zhong;
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> pieces;
  };
  const std::string lines = std::string(254, 'a') + "\r\nb";
  // Lead bytes below 0xA1: the GBK extension.
  const std::string a254(254, 'a');
  const Case cases[] = {
      {"double-byte characters", chinese, {chinese.substr(0, 255), chinese.substr(255, 254), chinese.substr(509)}},
      {"丂 (81 40) is not cut in two", a254 + GbkFromUtf8("丂z"), {a254, GbkFromUtf8("丂z")}},
      {"們 (82 83) is not", a254 + GbkFromUtf8("們為"), {a254, GbkFromUtf8("們為")}},
      {"為 (9E E9) is not", a254 + GbkFromUtf8("為"), {a254, GbkFromUtf8("為")}},
      {"a line break is not cut in two", lines, {std::string(254, 'a'), "\r\nb"}},
      {"plain bytes", std::string(510, 'z'), {std::string(255, 'z'), std::string(255, 'z')}},
  };
  for (const Case& c : cases) {
    for (int channel : {-1, 3}) {
      SCOPED_TRACE(std::string(c.what) + " on channel " + std::to_string(channel));
      Open o("VX-60");
      auto& f = o.app.form;
      std::string wire, log;
      for (const std::string& p : c.pieces) {
        char header[16];
        std::snprintf(header, sizeof header, channel < 0 ? "DATA=%02X," : "SPP[3]=%02X,", unsigned(p.size()));
        wire += header + p;
        log += header + p + "\r\n";
      }
      if (channel < 0) {
        f.MemoCommand->SetText(c.text);
        f.ButtonSendSppDataClick();
      } else {
        f.MemoMultiSppSendData->SetText(c.text);
        f.ComboBoxMultiSppSendDataChannel->SetItemIndex(channel);
        f.ButtonMultiSppSendDataClick();
      }
      EXPECT_EQ(o.Sent(wire.size()), wire);
      EXPECT_EQ(o.Sent(0), "");
      EXPECT_EQ(o.Log(), log);
      EXPECT_TRUE(o.app.messages.empty());
    }
  }
}

TEST(SppData, EmptyTextOrNoTargetSendsNothingAndSkipsTheRefresh) {
  Open o("VX-60");
  auto& f = o.app.form;
  o.pty.Unplug();  // a refresh would fail loudly
  f.ButtonSendSppDataClick();
  f.ButtonMultiSppSendDataClick();
  f.MemoMultiSppSendData->SetText("data");
  f.ComboBoxMultiSppSendDataChannel->SetItemIndex(-1);
  f.ButtonMultiSppSendDataClick();
  EXPECT_TRUE(o.app.messages.empty());
  EXPECT_TRUE(f.PortOpen());
  EXPECT_EQ(o.Log(), "");
}

TEST(SppData, ReadLinkInfoSendsTheSameQueryForEveryModel) {
  for (const char* model : {"VX-15", "QM-32D", ""}) {
    Open o(model);
    o.app.form.ButtonReadLinkInfoClick();
    EXPECT_EQ(o.Sent(8), "AT+LSC\r\n");
  }
}

TEST(PioSlots, ReadEmptiesAndQueriesWriteSendsTwentyOneTexts) {
  Open o("VX-60");
  auto& f = o.app.form;
  std::string expected;
  for (int n = 1; n <= 7; ++n) {
    f.Find("EditHidKey" + std::to_string(n) + "Command")->SetText("old");
    expected += "AT+HIDKEY" + std::to_string(n) + "?\r\n";
  }
  f.ButtonReadHidKeyCommand->UserClick();
  for (int n = 1; n <= 7; ++n) EXPECT_EQ(f.Find("EditHidKey" + std::to_string(n) + "Command")->Text(), "");
  EXPECT_EQ(o.Sent(expected.size()), expected);
  // The replies fill the slots through the parser.
  ASSERT_TRUE(o.pty.Send("+HIDKEY2:AT+KEY=2\r\nOK\r\n+HIDKEY7:\r\nOK\r\n"));
  ASSERT_TRUE(o.app.PumpUntil([&] { return o.app.replies.size() == 4; }));
  EXPECT_EQ(f.EditHidKey2Command->Text(), "AT+KEY=2");

  o.app.form.ButtonClearMemoClick();
  const std::string slot3(400, 'k');  // long slots still go out whole
  f.EditHidKey3Command->SetText(slot3);
  f.EditHidKey5Command->SetText(std::string(700, 'q'));
  f.ButtonWriteHidKeyCommand->UserClick();
  expected.clear();
  for (int n = 1; n <= 7; ++n) {
    expected += "AT+HIDKEY" + std::to_string(n) + "=" + f.Find("EditHidKey" + std::to_string(n) + "Command")->Text() +
                "\r\n";
  }
  EXPECT_EQ(o.Sent(expected.size()), expected);
  EXPECT_EQ(o.Log(), expected);
}

TEST(PioSlots, ASlotPastThePendingLimitIsRefusedWholeAndSaid) {
  Open o("VX-60");
  auto& f = o.app.form;
  f.EditHidKey3Command->SetText(std::string(tw::link::TCommThread::kTransmitGrowLimit, 'k'));
  f.ButtonWriteHidKeyCommand->UserClick();
  std::string expected;
  for (int n : {1, 2, 4, 5, 6, 7}) expected += "AT+HIDKEY" + std::to_string(n) + "=\r\n";
  EXPECT_EQ(o.Sent(expected.size()), expected) << "slot 3 neither torn nor emptied";
  EXPECT_EQ(o.Sent(0), "");
  EXPECT_EQ(o.Log(), expected);
  EXPECT_EQ(o.app.messages, (std::vector<std::string>{"The command is too long to send"}));
}

TEST(PioSlots, WithThePortClosedReadStillEmptiesTheSlots) {
  AppFixture app;
  app.form.FormCreate();
  app.form.EditHidKey1Command->SetText("x");
  app.form.ButtonReadHidKeyCommandClick();
  app.form.ButtonWriteHidKeyCommandClick();
  EXPECT_EQ(app.form.EditHidKey1Command->Text(), "");
  EXPECT_EQ(app.form.RichEdit1->Length(), 0u);
}

}  // namespace
