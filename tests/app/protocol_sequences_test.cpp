#include <gtest/gtest.h>

#include <memory>
#include <map>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "form_on_pty.h"
#include "pty_pair.h"
#include "ui/gbk.h"
#include "ui/virtual_clock.h"

using tw::test::AppFixture;
using tw::test::kModulePort;
using tw::test::PtyPair;
using Strings = std::vector<std::string>;

namespace {

using Bench = tw::test::FormOnPty;

const Strings kReadBle = {
    "AT+NAME?\r\n", "AT+ADDR?\r\n", "AT+VERSION?\r\n", "AT+PSWD?\r\n", "AT+ROLE?\r\n", "AT+CLASS?\r\n",
    "AT+IAC?\r\n", "AT+CMODE?\r\n", "AT+BIND?\r\n", "AT+PSWD?\r\n", "AT+INQM?\r\n", "AT+STATE?\r\n",
    "AT+LED?\r\n", "AT+UART?\r\n", "AT+LESADVUUID?\r\n", "AT+LESSERUUID?\r\n", "AT+LESRUUID?\r\n",
    "AT+LESWUUID?\r\n", "AT+LEMSCANUUID?\r\n", "AT+LEMSERUUID?\r\n", "AT+LEMRUUID?\r\n", "AT+LEMWUUID?\r\n"};
const Strings kReadQm31(kReadBle.begin(), kReadBle.begin() + 14);
Strings ReadVx15() {
  Strings s = kReadQm31;
  s.push_back("AT+MBIND?\r\n");
  return s;
}
const Strings kReadQm32d = {"AT+NAME?",       "AT+ADDR",         "AT+VERSION",     "AT+PIN?",      "AT+ROLE?",
                            "AT+BAUD?",       "AT+LED?",         "AT+LESADVUUID?", "AT+LESSERUUID?", "AT+LESRUUID?",
                            "AT+LESWUUID?",   "AT+LEMSCANUUID?", "AT+LEMSERUUID?", "AT+LEMRUUID?", "AT+LEMWUUID?"};

// GBK, as the form holds it: the button's name ends in an ellipsis.
const std::string kNoAnswer =
    tw::ui::GbkFromUtf8("No answer at 9600 Bd: the module may listen at another rate; Find Module… looks for it.");

TEST(ReadAll, EachModelSendsItsListOneStepPerTimeOut) {
  struct Case {
    const char* model;
    Strings queries;
  };
  const Case cases[] = {{"QM-31D", kReadBle}, {"RZT-70", kReadBle},   {"VX-60", kReadBle},
                        {"QM-31", kReadQm31}, {"VX-15", ReadVx15()}, {"QM-32D", kReadQm32d}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    Bench b(c.model);
    auto& f = b.app.form;
    f.LogText("old text", tw::ui::clBlue);
    f.ButtonReadAllInfo->UserClick();
    std::string log;
    for (std::size_t i = 0; i < c.queries.size(); ++i) {
      EXPECT_EQ(b.Received(c.queries[i].size()), c.queries[i]) << "step " << i + 1;
      EXPECT_EQ(f.ReadStep, i + 1);
      if (i == 0) {
        // A silent module: nothing moves until the whole second is up.
        b.clock->Advance(999);
        EXPECT_EQ(b.Received(0), "");
        b.clock->Advance(1);
      } else {
        b.clock->Advance(1000);
      }
    }
    EXPECT_EQ(f.ReadStep, 0xFFFFu);
    EXPECT_FALSE(f.TimerRead->Enabled());
    EXPECT_TRUE(f.ButtonReadAllInfo->Enabled());
    EXPECT_TRUE(f.ButtonOpenPort->Enabled());
    std::string expectedLog;
    const bool bare = std::string(c.model) == "QM-32D";
    for (const auto& q : c.queries) expectedLog += bare ? "\r\n" + q + "\r\n" : q;
    if (bare) expectedLog += "\r\n\r\n";
    // The queries, and after them the result on a line of its own.
    const std::string closing = "-- " + kNoAnswer + "\r\n";
    EXPECT_EQ(f.RichEdit1->Text(), expectedLog + closing) << "the log was emptied at the start";
    for (std::size_t i = 0; i < expectedLog.size(); ++i) ASSERT_EQ(f.RichEdit1->ColourAt(i), tw::ui::clRed);
    EXPECT_EQ(f.RichEdit1->ColourAt(expectedLog.size()), tw::ui::clBlack);
    EXPECT_EQ(f.LabelStatus->Text(), kNoAnswer);
  }
}

TEST(ReadAll, AnswersMoveItOnAtOnceAndTheButtonsAreLockedMeanwhile) {
  Bench b("QM-31D");
  auto& f = b.app.form;
  f.ButtonReadAllInfo->UserClick();
  for (auto* c : {f.ButtonOpenPort, f.ButtonClearMemo, f.ButtonWriteAllInfo, f.ButtonDefaultInfo, f.ButtonSendCommand}) {
    EXPECT_FALSE(c->Enabled()) << c->Name();
  }
  // Its own button is the way out.
  EXPECT_TRUE(f.ButtonReadAllInfo->Enabled());
  EXPECT_EQ(f.ButtonReadAllInfo->Text(), "Stop");
  EXPECT_TRUE(f.ButtonMultiSppSendData->Enabled());
  for (const std::string& q : kReadBle) {
    ASSERT_EQ(b.Received(q.size()), q);
    // "AT+KEY?\r\n" is answered "+KEY:v" and OK.
    std::string key = q.substr(3, q.find('?') - 3);
    b.Answer("+" + key + ":1\r\nOK\r\n");
  }
  b.app.PumpUntil([&] { return f.ReadStep == 0xFFFFu; });
  EXPECT_EQ(f.ReadStep, 0xFFFFu);
  EXPECT_EQ(b.clock->Now(), 0) << "no time-out was needed";
  EXPECT_EQ(f.EditDeviceName->Text(), "1");
  EXPECT_EQ(f.EditBleMasterDataWriteUUID->Text(), "1");
  EXPECT_TRUE(f.RadioButtonSppMaster->Checked());
  EXPECT_TRUE(f.ButtonClearMemo->Enabled());
  EXPECT_EQ(f.ButtonReadAllInfo->Text(), "Read All");
  EXPECT_EQ(f.LabelStatus->Text(), "Read 21 of 21 settings.");
}

TEST(ReadAll, Vx15EndsAtTheFirstMultiBindReplyAndStillFillsAllFive) {
  Bench b("VX-15");
  auto& f = b.app.form;
  f.ButtonReadAllInfo->UserClick();
  for (int i = 0; i < 14; ++i) {
    b.Received(1);
    b.clock->Advance(1000);
  }
  ASSERT_EQ(f.ReadStep, 15u);
  ASSERT_TRUE(b.pty.Send("+MBIND1:1:2:3\r\n+MBIND2:a\r\n+MBIND3:b\r\n+MBIND4:c\r\n+MBIND5:d\r\nOK\r\n"));
  b.app.PumpUntil([&] { return f.EditMBindAddress5->Text() == "d"; });
  EXPECT_EQ(f.ReadStep, 0xFFFFu);
  EXPECT_EQ(f.EditMBindAddress1->Text(), "1:2:3");
  EXPECT_EQ(f.EditMBindAddress4->Text(), "c");
}

TEST(ReadAll, Qm32HasNoReadAll) {
  Bench b("QM-32");
  auto& f = b.app.form;
  f.LogText("kept", tw::ui::clBlue);
  f.ButtonReadAllInfoClick();
  EXPECT_EQ(f.ReadStep, 0xFFFFu);
  EXPECT_EQ(f.RichEdit1->Text(), "kept");
  EXPECT_EQ(b.Received(0), "");
}

TEST(ReadAll, ModelChangeMidwayTakesTheNewListAtTheSameStep) {
  Bench b("QM-31D");
  auto& f = b.app.form;
  f.ButtonReadAllInfo->UserClick();
  b.Received(10);
  f.ComboBoxModelNo->SetText("");  // no model: steps send nothing, the sequence waits
  b.clock->Advance(3000);
  EXPECT_EQ(f.ReadStep, 4u);
  EXPECT_EQ(b.Received(0), "");
  f.ComboBoxModelNo->SetText("QM-32D");
  b.clock->Advance(1000);
  EXPECT_EQ(b.Received(8), "AT+ROLE?") << "step 5 of the bare list";
  f.ComboBoxModelNo->SetText("QM-31");
  b.clock->Advance(9000);
  EXPECT_EQ(f.ReadStep, 14u);
  b.pty.Receive(200, std::chrono::milliseconds(500));
  b.clock->Advance(1000);  // step 15 is past the end of QM-31's list
  EXPECT_EQ(f.ReadStep, 0xFFFFu);
}

TEST(ReadAll, WithoutAnOpenPortItRunsThroughByTimeOuts) {
  AppFixture app;
  app.form.FormCreate();
  tw::ui::VirtualClock clock(app.form);
  app.form.ComboBoxModelNo->SetText("QM-31");
  app.form.ButtonReadAllInfoClick();
  clock.Advance(13999);
  EXPECT_EQ(app.form.ReadStep, 14u);
  clock.Advance(1);
  EXPECT_EQ(app.form.ReadStep, 0xFFFFu);
  EXPECT_EQ(app.form.RichEdit1->Text(), "-- Nothing was sent: the port is not open.\r\n") << "nothing went out";
}

// The form filled with a distinct value in every field write-all reads.
// Values every field rule takes: a bare model's rate is a one-digit code and
// its parity a letter, a CRLF model's the UART's own numbers.
void Fill(tw::app::TForm1& f, bool bare) {
  f.EditDeviceName->SetText("Dev");
  f.EditPinCode->SetText("1234");
  f.EditClassOfDevice->SetText("1F00");
  f.EditInquiryCode->SetText("9E8B33");
  f.EditBindAddress->SetText("0000:00:000000");
  f.EditInquiryAccessMode->SetText("2,1,30");
  f.CheckBoxLedEnable->SetChecked(true);
  f.EditUartBaudrate->SetText(bare ? "4" : "9600");
  f.EditUartStopBit->SetText("1");
  f.EditUartParityBit->SetText(bare ? "N" : "2");
  const char* uuids[] = {"EditBleSlaveAdvUUID",   "EditBleSlaveServiceUUID",  "EditBleSlaveDataNotifyUUID",
                         "EditBleSlaveDataWriteUUID", "EditBleMasterScanUUID", "EditBleMasterServiceUUID",
                         "EditBleMasterDataNotifyUUID", "EditBleMasterDataWriteUUID"};
  for (int i = 0; i < 8; ++i) f.Find(uuids[i])->SetText("FFE" + std::to_string(i));
  for (int i = 1; i <= 5; ++i) {
    const std::string n = std::to_string(i);
    f.Find("EditMBindAddress" + n)->SetText(n + ":" + n + ":" + n);
  }
  f.RadioButtonLinkModeAnyDevice->SetChecked(true);
}

Strings BleWrites(const std::string& role) {
  return {"AT+NAME=Dev\r\n", "AT+PSWD=1234\r\n", role, "AT+CLASS=1F00\r\n", "AT+IAC=9E8B33\r\n",
          "AT+CMODE=1\r\n", "AT+BIND=0000,00,000000\r\n", "AT+INQM=2,1,30\r\n", "AT+LED=1\r\n",
          "AT+LESADVUUID=FFE0\r\n", "AT+LESSERUUID=FFE1\r\n", "AT+LESRUUID=FFE2\r\n", "AT+LESWUUID=FFE3\r\n",
          "AT+LEMSCANUUID=FFE4\r\n", "AT+LEMSERUUID=FFE5\r\n", "AT+LEMRUUID=FFE6\r\n", "AT+LEMWUUID=FFE7\r\n",
          "AT+UART=9600,1,2\r\n", "AT+RESET\r\n"};
}

TEST(WriteAll, EachModelSendsItsListBuiltFromTheForm) {
  struct Case {
    const char* model;
    const char* role;  // the role button checked
    Strings commands;  // "" where the step sends nothing
  };
  Strings vx15 = {"AT+NAME=Dev\r\n", "AT+PSWD=1234\r\n", "AT+ROLE=9\r\n", "AT+CLASS=1F00\r\n", "AT+IAC=9E8B33\r\n",
                  "AT+CMODE=1\r\n", "AT+BIND=0000,00,000000\r\n", "AT+INQM=2,1,30\r\n", "AT+LED=1\r\n",
                  "AT+MBIND1=1,1,1\r\n", "AT+MBIND2=2,2,2\r\n", "AT+MBIND3=3,3,3\r\n", "AT+MBIND4=4,4,4\r\n",
                  "AT+MBIND5=5,5,5\r\n", "AT+UART=9600,1,2\r\n", "AT+RESET\r\n"};
  Strings qm31 = {"AT+NAME=Dev\r\n", "AT+PSWD=1234\r\n", "AT+ROLE=0\r\n", "AT+CLASS=1F00\r\n", "AT+IAC=9E8B33\r\n",
                  "AT+CMODE=1\r\n", "AT+BIND=0000,00,000000\r\n", "AT+INQM=2,1,30\r\n", "AT+LED=1\r\n",
                  "AT+UART=9600,1,2\r\n"};
  Strings qm32d = {"AT+NAMEDev", "AT+PIN1234", "AT+ROLE=E", "AT+LED1", "AT+PN", "AT+LESADVUUID=FFE0",
                   "AT+LESSERUUID=FFE1", "AT+LESRUUID=FFE2", "AT+LESWUUID=FFE3", "AT+LEMSCANUUID=FFE4",
                   "AT+LEMSERUUID=FFE5", "AT+LEMRUUID=FFE6", "AT+LEMWUUID=FFE7", "AT+BAUD4", "AT+RESET"};
  Strings qm32 = {"AT+NAMEDev", "AT+PIN1234", "AT+ROLE=S", "AT+PN", "AT+LED1", "AT+BAUD4"};
  const Case cases[] = {
      {"QM-31D", "RadioButtonHidBridge", BleWrites("AT+ROLE=7\r\n")},
      {"QM-31D", "RadioButtonSppBleHidSlave", BleWrites("")},
      {"RZT-70", "RadioButtonSppBleHidSlave", BleWrites("AT+ROLE=A\r\n")},
      {"VX-60", "RadioButtonHidSlave", BleWrites("AT+ROLE=B\r\n")},
      {"VX-60", "RadioButtonSppMasterMulti", BleWrites("")},
      {"VX-15", "RadioButtonSppSlaveMulti", vx15},
      {"QM-31", "RadioButtonSppSlave", qm31},
      {"QM-32D", "RadioButtonBleMaster", qm32d},
      {"QM-32", "RadioButtonSppSlave", qm32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.role);
    Bench b(c.model);
    auto& f = b.app.form;
    const bool bare = c.commands[0].back() != '\n';
    Fill(f, bare);
    f.FindAs<tw::ui::RadioButton>(c.role)->SetChecked(true);
    f.ButtonWriteAllInfo->UserClick();
    std::string log;
    for (std::size_t i = 0; i < c.commands.size(); ++i) {
      EXPECT_EQ(b.Received(c.commands[i].size()), c.commands[i]) << "step " << i + 1;
      b.clock->Advance(1000);
      log += bare ? "\r\n" + c.commands[i] + "\r\n" : c.commands[i];
    }
    if (bare) log += "\r\n\r\n";
    EXPECT_EQ(f.WriteStep, 0xFFFFu);
    EXPECT_EQ(f.RichEdit1->Text(), log + "-- " + kNoAnswer + "\r\n");
    EXPECT_EQ(f.ButtonReadAllInfo->Enabled(), std::string(c.model) != "QM-32");
  }
}

TEST(WriteAll, EmptyQm31dFormStillSendsEveryTextCommand) {
  Bench b("QM-31D");
  auto& f = b.app.form;
  f.ButtonWriteAllInfo->UserClick();
  const Strings expected = {"AT+NAME=\r\n", "AT+PSWD=\r\n", "", "AT+CLASS=\r\n", "AT+IAC=\r\n", "",
                            "AT+BIND=\r\n", "AT+INQM=\r\n", "AT+LED=0\r\n", "AT+LESADVUUID=\r\n",
                            "AT+LESSERUUID=\r\n", "AT+LESRUUID=\r\n", "AT+LESWUUID=\r\n", "AT+LEMSCANUUID=\r\n",
                            "AT+LEMSERUUID=\r\n", "AT+LEMRUUID=\r\n", "AT+LEMWUUID=\r\n", "AT+UART=,,\r\n",
                            "AT+RESET\r\n"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(b.Received(expected[i].size()), expected[i]) << "step " << i + 1;
    b.clock->Advance(1000);
  }
  EXPECT_EQ(f.WriteStep, 0xFFFFu);
}

TEST(WriteAll, AcknowledgementsAndRefusalsMoveItAtTheModulesPace) {
  Bench b("QM-31D");
  auto& f = b.app.form;
  f.RadioButtonSppMaster->SetChecked(true);
  f.RadioButtonLinkModeBindDevice->SetChecked(true);
  f.ButtonWriteAllInfo->UserClick();
  for (int i = 0; i < 19; ++i) {
    std::string got = b.pty.Receive(1000, std::chrono::milliseconds(300));
    ASSERT_FALSE(got.empty()) << "step " << i + 1;
    b.Answer(i % 2 ? "OK\r\n" : "ERROR\r\n");
  }
  b.app.PumpUntil([&] { return f.WriteStep == 0xFFFFu; });
  EXPECT_EQ(f.WriteStep, 0xFFFFu);
  EXPECT_EQ(b.clock->Now(), 0);
}

// The conversion has room for 49 characters; the field rules keep a longer
// address from reaching it, where it was cut and sent.
TEST(WriteAll, AnAddressPastTheConversionsRoomIsRefusedNotCut) {
  Bench b("QM-31D");
  auto& f = b.app.form;
  f.EditBindAddress->SetText(std::string(60, ':'));
  f.ButtonWriteAllInfo->UserClick();
  EXPECT_EQ(b.Received(0), "");
  EXPECT_EQ(f.WriteStep, 0xFFFFu);
  EXPECT_EQ(f.LabelStatus->Text(), "Nothing was written: Bind Address is 60 bytes long; it takes at most 49.");
}

TEST(WriteAll, Qm32ReadAllStaysLockedAfterwards) {
  Bench b("QM-32");
  auto& f = b.app.form;
  EXPECT_FALSE(f.ButtonReadAllInfo->Enabled());
  f.ButtonWriteAllInfo->UserClick();
  b.clock->Advance(7000);
  EXPECT_EQ(f.WriteStep, 0xFFFFu);
  EXPECT_FALSE(f.ButtonReadAllInfo->Enabled());
  EXPECT_TRUE(f.ButtonWriteAllInfo->Enabled());
}

}  // namespace

namespace {

// The module's answer to one read-all query: "+KEY:value" and OK.
std::string AnswerTo(const std::string& query, const std::string& value) {
  return "+" + query.substr(3, query.find('?') - 3) + ":" + value + "\r\nOK\r\n";
}

TEST(ReadAll, AFieldWithoutAnswerIsEmptiedNamedAndLeftOutOfWriteAllUntilEdited) {
  Bench b("QM-31");
  auto& f = b.app.form;
  f.EditPinCode->UserSetText("9999");  // typed before the read
  f.ButtonReadAllInfo->UserClick();
  for (const std::string& q : kReadQm31) {
    ASSERT_EQ(b.Received(q.size()), q);
    if (q == "AT+PSWD?\r\n") {
      b.clock->Advance(1000);  // asked twice, never answered
    } else {
      // Values Write All's checks take, so that only not-read decides what goes.
      const std::map<std::string, std::string> values = {
          {"AT+ROLE?\r\n", "1"},        {"AT+CMODE?\r\n", "0"},      {"AT+CLASS?\r\n", "1F00"},
          {"AT+IAC?\r\n", "9E8B33"},    {"AT+BIND?\r\n", "1234:56:abcdef"}, {"AT+INQM?\r\n", "1,9,48"},
          {"AT+UART?\r\n", "9600,0,0"}, {"AT+LED?\r\n", "1"}};
      const auto value = values.find(q);
      b.Answer(AnswerTo(q, value != values.end() ? value->second : "v"));
    }
  }
  b.app.PumpUntil([&] { return f.ReadStep == 0xFFFFu; });
  EXPECT_EQ(f.EditPinCode->Text(), "") << "not the PIN typed before";
  EXPECT_TRUE(f.NotRead(tw::design::ControlId::EditPinCode));
  EXPECT_EQ(f.EditDeviceName->Text(), "v");
  const std::string result = "Read 12 of 13 settings; no answer to Password.";
  EXPECT_EQ(f.LabelStatus->Text(), result);
  EXPECT_TRUE(f.RichEdit1->Text().ends_with("-- " + result + "\r\n"));
  f.RadioButtonLanguageChinese->UserClick();
  EXPECT_EQ(tw::test::Utf8(f.LabelStatus->Text()), "已读取 13 项中的 12 项；无应答：配对密码。");
  f.RadioButtonLanguageEnglish->UserClick();

  // Write All leaves the PIN out: the module keeps its own.
  f.ButtonWriteAllInfo->UserClick();
  EXPECT_EQ(b.Received(11), "AT+NAME=v\r\n");
  b.Answer("OK\r\n");
  EXPECT_EQ(b.Received(11), "AT+ROLE=1\r\n") << "no AT+PSWD";
  f.StopSequence();
  EXPECT_EQ(f.LabelStatus->Text(), "Write All stopped; wrote 1 of 10 settings; not read, so not sent: Password.");

  // Once typed, it is the user's to write.
  f.EditPinCode->UserType("1234");
  f.ButtonWriteAllInfo->UserClick();
  EXPECT_EQ(b.Received(11), "AT+NAME=v\r\n");
  b.Answer("OK\r\n");
  EXPECT_EQ(b.Received(15), "AT+PSWD=1234\r\n");
}

TEST(ReadAll, ALateAnswerFillsNothingAndTheAwaitedOneStillDoes) {
  Bench b("QM-31D");
  auto& f = b.app.form;
  f.ButtonReadAllInfo->UserClick();
  b.Received(10);
  b.clock->Advance(1000);  // the name query is given up
  ASSERT_EQ(b.Received(10), "AT+ADDR?\r\n");
  b.Answer("+NAME:late\r\n");
  EXPECT_EQ(f.EditDeviceName->Text(), "") << "an answer to a query given up";
  EXPECT_EQ(f.ReadStep, 2u) << "and it moves nothing";
  b.Answer("+ADDR:12:34:56\r\n");
  EXPECT_EQ(f.EditBluetoothAddress->Text(), "12:34:56");
  EXPECT_EQ(f.ReadStep, 3u);
  EXPECT_EQ(f.Outcome().ResultOf(1), tw::protocol::StepResult::NotAnswered);
  EXPECT_EQ(f.Outcome().ResultOf(2), tw::protocol::StepResult::Answered);
  // Once idle, what the module says unasked stays in the log.
  f.StopSequence();
  b.Answer("+NAME:unasked\r\n");
  EXPECT_EQ(f.EditDeviceName->Text(), "");
  EXPECT_NE(f.RichEdit1->Text().find("+NAME:unasked"), std::string::npos);
}

TEST(ReadAll, ShowsProgressInEitherLanguageAndTheStopButtonEndsItAtOnce) {
  Bench b("QM-31D");
  auto& f = b.app.form;
  f.ButtonReadAllInfo->UserClick();
  EXPECT_EQ(f.LabelStatus->Text(), "Reading 1/22");
  b.Received(10);
  b.Answer("+NAME:" + std::string(60, 'n') + "\r\n");  // longer than a reply carries
  EXPECT_EQ(f.LabelStatus->Text(), "Reading 2/22");
  f.RadioButtonLanguageChinese->UserClick();
  EXPECT_EQ(tw::test::Utf8(f.LabelStatus->Text()), "正在读取 2/22");
  EXPECT_EQ(tw::test::Utf8(f.ButtonReadAllInfo->Text()), "停止");
  f.RadioButtonLanguageEnglish->UserClick();
  EXPECT_EQ(f.ButtonReadAllInfo->Text(), "Stop");
  b.Received(10);

  f.ButtonReadAllInfo->UserClick();
  EXPECT_EQ(f.ReadStep, 0xFFFFu);
  EXPECT_EQ(f.Outcome().Result(), tw::protocol::RunResult::Stopped);
  EXPECT_FALSE(f.TimerRead->Enabled());
  EXPECT_TRUE(f.PortOpen()) << "the port stays as it was";
  EXPECT_EQ(f.ButtonReadAllInfo->Text(), "Read All");
  for (auto* c : {f.ButtonOpenPort, f.ButtonClearMemo, f.ButtonReadAllInfo, f.ButtonWriteAllInfo, f.ButtonSendCommand}) {
    EXPECT_TRUE(c->Enabled()) << c->Name();
  }
  EXPECT_EQ(f.LabelStatus->Text(), "Read All stopped; read 1 of 21 settings; Device Name was cut to 49 bytes.");
  b.clock->Advance(5000);
  EXPECT_EQ(b.Received(0), "") << "nothing more is sent";
}

TEST(WriteAll, SaysWhatTheModuleRefusedAndEndsWhenThePortGoes) {
  Bench b("QM-31D");
  auto& f = b.app.form;
  Fill(f, false);
  f.RadioButtonSppMaster->SetChecked(true);
  f.ButtonWriteAllInfo->UserClick();
  for (int step = 1; step <= 19; ++step) {
    ASSERT_FALSE(b.pty.Receive(1000, std::chrono::milliseconds(300)).empty()) << "step " << step;
    if (step == 8) {
      b.clock->Advance(1000);  // no answer to the inquiry access mode
    } else {
      b.Answer(step == 2 || step == 4 ? "ERROR\r\n" : "OK\r\n");
    }
  }
  b.app.PumpUntil([&] { return f.WriteStep == 0xFFFFu; });
  EXPECT_EQ(f.Outcome().Result(), tw::protocol::RunResult::Complete);
  EXPECT_EQ(f.LabelStatus->Text(),
            "Wrote 15 of 18 settings; the module refused Password and Class Of Device; no answer to Inquiry Access Mode.");
  f.RadioButtonLanguageChinese->UserClick();
  EXPECT_EQ(tw::test::Utf8(f.LabelStatus->Text()),
            "已写入 18 项中的 15 项；模块拒绝：配对密码、设备类；无应答：查询访问模式。");
  f.RadioButtonLanguageEnglish->UserClick();

  // The port goes away during the next run: it ends there, nothing more sent.
  f.ButtonWriteAllInfo->UserClick();
  b.pty.Receive(1000, std::chrono::milliseconds(300));
  b.Answer("OK\r\n");
  b.pty.Receive(1000, std::chrono::milliseconds(300));
  f.EndSequencesPortGone("the device was unplugged");
  EXPECT_EQ(f.WriteStep, 0xFFFFu);
  EXPECT_EQ(f.Outcome().Result(), tw::protocol::RunResult::PortGone);
  EXPECT_FALSE(f.TimerWrite->Enabled());
  EXPECT_EQ(f.ButtonWriteAllInfo->Text(), "Write All");
  EXPECT_EQ(f.LabelStatus->Text(),
            "Write All ended: the port went away (the device was unplugged); wrote 1 of 18 settings.");
  b.clock->Advance(5000);
  EXPECT_EQ(b.Received(0), "");
  f.EndSequencesPortGone("again");  // nothing runs: nothing to end, nothing said
  EXPECT_EQ(f.LabelStatus->Text(),
            "Write All ended: the port went away (the device was unplugged); wrote 1 of 18 settings.");
}

}  // namespace
