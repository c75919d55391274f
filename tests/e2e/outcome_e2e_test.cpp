// What the window says at the end of Read All and Write All, and what the
// form shows, against a simulated module that answers badly or not at all.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <string>

#include "e2e_fixture.h"
#include "ui/gbk.h"

using tw::e2e::ScratchDir;
using tw::e2e::ScriptedModule;
using tw::e2e::SimModule;
using tw::e2e::Window;

namespace {

// A person clicks the button and waits for the sequence to end.
void RunToEnd(Window& w, const char* button) {
  w.Click(button);
  ASSERT_TRUE(w.WaitFor([&] { return !w.form.Outcome().Running(); }, 60));
}

std::string Status(const Window& w) { return w.Widget<QLabel>("LabelStatus")->text().toStdString(); }

// The log's last line: the window's closing word on the run.
std::string ClosingLine(const Window& w) {
  QString log = w.LogShown();
  while (log.endsWith('\n') || log.endsWith('\r')) log.chop(1);
  return log.mid(log.lastIndexOf('\n') + 1).toStdString();
}

// After every run: the result in the status line and the log, the buttons
// back with their own captions, the port as it was.
void ExpectEnded(const Window& w, const std::string& result) {
  EXPECT_EQ(Status(w), result);
  EXPECT_EQ(ClosingLine(w), "-- " + result);
  for (const char* b : {"ButtonReadAllInfo", "ButtonWriteAllInfo", "ButtonOpenPort", "ButtonClearMemo"}) {
    EXPECT_TRUE(w.Widget(b)->isEnabled()) << b;
  }
  EXPECT_EQ(w.Widget<QPushButton>("ButtonReadAllInfo")->text(), "Read All");
  EXPECT_EQ(w.Widget<QPushButton>("ButtonWriteAllInfo")->text(), "Write All");
  EXPECT_EQ(w.Widget<QPushButton>("ButtonOpenPort")->text(), "Close");
  EXPECT_TRUE(w.form.PortOpen());
}

TEST(Outcome, AtTheWrongRateBothSequencesSayNoAnswerAndTheFormHoldsNothingRead) {
  const ScratchDir scratch;
  SimModule sim("QM-31", {"--baud", "38400"}, "name=Kept\n");
  Window w(scratch.path + "/settings");
  w.OpenOn(sim, "QM-31");
  ASSERT_TRUE(w.form.PortOpen());
  ASSERT_FALSE(w.Text("EditPinCode").isEmpty()) << "the model's factory PIN, before any read";

  RunToEnd(w, "ButtonReadAllInfo");
  ExpectEnded(w, "No answer at 9600 Bd: the module may listen at another rate; Find Module… looks for it.");
  for (const char* edit : {"EditPinCode", "EditWorkState", "EditDeviceName", "EditUartBaudrate"}) {
    EXPECT_EQ(w.Text(edit), "") << edit << " is not left looking read";
  }

  w.Type("EditDeviceName", "NewName");
  RunToEnd(w, "ButtonWriteAllInfo");
  ExpectEnded(w, "No answer at 9600 Bd: the module may listen at another rate; Find Module… looks for it.");
  EXPECT_EQ(sim.State().at("name"), "Kept");
  EXPECT_FALSE(w.LogShown().contains("AT+PSWD=")) << "a field not read is not written";
}

TEST(Outcome, AnUnansweredFieldIsEmptiedNamedAndNotWritten) {
  const ScratchDir scratch;
  SimModule sim("QM-31", {"--unanswered", "pin"}, "name=Probe\npin=2468\n");
  Window w(scratch.path + "/settings");
  w.OpenOn(sim, "QM-31");
  w.Type("EditPinCode", "9999");

  RunToEnd(w, "ButtonReadAllInfo");
  ExpectEnded(w, "Read 12 of 13 settings; no answer to Password.");
  EXPECT_EQ(w.Text("EditPinCode"), "") << "not the PIN typed before";
  EXPECT_EQ(w.Text("EditDeviceName"), "Probe");
  w.Click("RadioButtonLanguageChinese");
  EXPECT_EQ(Status(w), "已读取 13 项中的 12 项；无应答：配对密码。");
  w.Click("RadioButtonLanguageEnglish");

  RunToEnd(w, "ButtonWriteAllInfo");
  ExpectEnded(w, "Wrote 9 of 10 settings; not read, so not sent: Password.");
  EXPECT_FALSE(w.LogShown().contains("AT+PSWD="));
  EXPECT_EQ(sim.State().at("pin"), "2468");
}

TEST(Outcome, ARefusingModuleIsNamedSettingBySetting) {
  const ScratchDir scratch;
  SimModule sim("QM-31", {"--refuse"}, "name=Probe\n");
  Window w(scratch.path + "/settings");
  w.OpenOn(sim, "QM-31");
  RunToEnd(w, "ButtonReadAllInfo");
  ExpectEnded(w, "Read 13 of 13 settings.");
  w.Type("EditDeviceName", "Refused");
  RunToEnd(w, "ButtonWriteAllInfo");
  ExpectEnded(w,
              "Wrote 0 of 10 settings; the module refused Device Name, Password, Work Role, Class Of Device, Inquiry "
              "Access Code, Link Mode, Bind Address, Inquiry Access Mode, LED Enable and Baudrate/Stop Bit/Parity Bit.");
  EXPECT_EQ(sim.State().at("name"), "Probe");
}

TEST(Outcome, AnAnswerPastItsTimeOutFillsNoField) {
  const ScratchDir scratch;
  SimModule sim("QM-31", {"--latency", "1300"}, "name=Late\naddr=1234:56:abcdef\n");
  Window w(scratch.path + "/settings");
  w.OpenOn(sim, "QM-31");
  w.Click("ButtonReadAllInfo");
  // The name's answer comes while the address is awaited, the address's
  // while the version is.
  ASSERT_TRUE(w.WaitFor([&] { return w.LogShown().contains("+ADDR:"); }, 10));
  EXPECT_GE(w.form.ReadStep, 3u);
  EXPECT_TRUE(w.LogShown().contains("+NAME:Late")) << "the log keeps it";
  EXPECT_EQ(w.Text("EditDeviceName"), "");
  EXPECT_EQ(w.Text("EditBluetoothAddress"), "");
  EXPECT_EQ(w.Text("EditApplicationVersion"), "") << "nor is an answer taken for the version";
  EXPECT_EQ(Status(w).substr(0, 8), "Reading ");
  w.Click("ButtonReadAllInfo");
  ExpectEnded(w, "Read All stopped; read 0 of 13 settings; no answer to Device Name and MAC Address.");
}

TEST(Outcome, StopEndsASequenceAtOnceAndLeavesThePortOpen) {
  const ScratchDir scratch;
  SimModule sim("QM-31", {"--latency", "200"}, "name=Probe\n");
  Window w(scratch.path + "/settings");
  w.OpenOn(sim, "QM-31");
  w.Click("ButtonWriteAllInfo");
  ASSERT_TRUE(w.WaitFor([&] { return w.form.Outcome().Current() >= 3; }, 10));
  EXPECT_EQ(w.Widget<QPushButton>("ButtonWriteAllInfo")->text(), "Stop");
  EXPECT_TRUE(w.Widget("ButtonWriteAllInfo")->isEnabled());
  EXPECT_FALSE(w.Widget("ButtonOpenPort")->isEnabled()) << "the other busy rules stay";
  EXPECT_TRUE(Status(w).starts_with("Writing ")) << Status(w);
  w.Click("ButtonWriteAllInfo");
  EXPECT_EQ(w.form.WriteStep, 0xFFFFu);
  const std::string result = Status(w);
  EXPECT_TRUE(result.starts_with("Write All stopped; wrote ")) << result;
  ExpectEnded(w, result);
  const QString log = w.LogShown();
  w.Settle(1500);
  // The module may still answer what it was sent last; nothing more goes out.
  EXPECT_FALSE(w.LogShown().mid(log.size()).contains("AT+"));
  EXPECT_EQ(Status(w), result);
}

TEST(Outcome, TextTheModuleSendsUnaskedGoesToTheLogOnly) {
  const ScratchDir scratch;
  ScriptedModule m("chatty");
  Window w(scratch.path + "/settings");
  w.Pick("ComboBoxModelNo", "QM-31D");
  w.Pick("ComboBoxUartPort", QString::fromStdString(m.Port()));
  w.Click("ButtonOpenPort");
  ASSERT_TRUE(w.form.PortOpen());
  w.Type("EditDeviceName", "Mine");
  ASSERT_TRUE(m.Send(tw::ui::GbkFromUtf8("+NAME:测试模块\r\n")));
  ASSERT_TRUE(w.WaitFor([&] { return w.LogShown().contains("+NAME:"); }, 10));
  w.Settle(200);
  EXPECT_EQ(w.Text("EditDeviceName"), "Mine");
  EXPECT_TRUE(w.LogShown().contains(QString::fromUtf8("+NAME:测试模块")));
}

}  // namespace
