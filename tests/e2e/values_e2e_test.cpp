// What reaches the module and what the log keeps, in the real window: Write
// All sends nothing while a value breaks the field rules, and a block of
// received bytes is kept whole, in the log and in the file Save Log writes.
#include <gtest/gtest.h>

#include <QFile>
#include <string>

#include "e2e_fixture.h"
#include "qtview/log_view.h"

using tw::e2e::ScratchDir;
using tw::e2e::ScriptedModule;
using tw::e2e::SimModule;
using tw::e2e::Window;
using namespace std::string_literals;

namespace {

TEST(WriteAllValues, AWrongPinLeavesTheModuleAsItWasAndSaysWhy) {
  const ScratchDir scratch;
  SimModule sim("QM-31D", {}, "name=Before\npin=2468\n");
  Window w(scratch.path + "/settings");
  w.OpenOn(sim, "QM-31D");
  ASSERT_TRUE(w.form.PortOpen());
  w.Click("ButtonReadAllInfo");
  ASSERT_TRUE(w.WaitFor([&] { return w.form.ReadStep == 0xFFFF; }, 60));
  ASSERT_EQ(w.Text("EditPinCode"), "2468");
  const auto before = sim.State();
  const std::string receivedBefore = sim.ReceivedHex();

  w.Type("EditDeviceName", "After");
  w.Type("EditPinCode", "ab12");
  w.Click("ButtonWriteAllInfo");
  w.Settle(1500);  // longer than a step's time-out: a sequence would have sent by now
  EXPECT_EQ(sim.State(), before);
  EXPECT_EQ(sim.ReceivedHex(), receivedBefore);
  EXPECT_EQ(w.form.WriteStep, 0xFFFFu);
  const QString said = "Nothing was written: Password \"ab12\" is not digits, for example 1234.";
  EXPECT_EQ(w.Text("LabelStatus"), said);
  EXPECT_TRUE(w.LogHasLine("-- " + said, qRgb(0, 0, 0)));
  EXPECT_TRUE(w.Widget("ButtonWriteAllInfo")->isEnabled());
  EXPECT_TRUE(w.Widget("ButtonOpenPort")->isEnabled());
  w.Click("RadioButtonLanguageChinese");
  EXPECT_EQ(w.Text("LabelStatus"), QString::fromUtf8("未写入任何设置：配对密码 \"ab12\" 不是数字，例如 1234。"));

  // Put right, the same click writes both.
  w.Type("EditPinCode", "1357");
  w.Click("ButtonWriteAllInfo");
  ASSERT_TRUE(w.WaitFor([&] { return w.form.WriteStep == 0xFFFF; }, 60));
  w.Settle(400);
  EXPECT_EQ(sim.State().at("pin"), "1357");
  EXPECT_EQ(sim.State().at("name"), "After");
  EXPECT_TRUE(w.messages.empty());
  EXPECT_TRUE(w.errors.empty());
}

TEST(ReceivedBytes, ZeroAndControlBytesAreKeptInTheLogAndInTheSavedFile) {
  const ScratchDir scratch;
  ScriptedModule m("binary");
  Window w(scratch.path + "/settings");
  w.Pick("ComboBoxModelNo", "QM-31D");
  w.Pick("ComboBoxUartPort", QString::fromStdString(m.Port()));
  w.Click("ButtonOpenPort");
  ASSERT_TRUE(w.form.PortOpen());
  auto* view = w.Widget<tw::qt::LogView>("RichEdit1");

  // GBK for 测试 on both sides of the zero byte.
  const std::string gbk = "\xB2\xE2\xCA\xD4";
  ASSERT_TRUE(m.Send("head " + gbk + "\0"s + "tail\x1B" "end " + gbk + "\x07\r\nnext line\r\n"));
  const QString shown = QString::fromUtf8("head 测试[00]tail[1B]end 测试[07]\nnext line\n");
  ASSERT_TRUE(w.WaitFor([&] { return view->WholeText() == shown; }, 10)) << view->WholeText().toStdString();
  EXPECT_TRUE(w.LogHasLine(QString::fromUtf8("head 测试[00]tail[1B]end 测试[07]"), qRgb(0, 0, 255)));

  const QString path = QString::fromStdString(scratch.path + "/log.txt");
  ASSERT_EQ(view->SaveTo(path), "");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()), shown);
}

}  // namespace
