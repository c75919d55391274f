#include <gtest/gtest.h>

#include <QComboBox>
#include <filesystem>
#include <unistd.h>

#include "e2e_fixture.h"

using tw::e2e::SimModule;
using tw::e2e::ScratchDir;
using tw::e2e::Window;

namespace {

TEST(Spine, OpenASimulatedPortGetABlueReplyCloseAndFollowTheLanguage) {
  const ScratchDir scratch;
  const std::string& dir = scratch.path;
  SimModule sim("QM-31D");
  {
    Window w(dir + "/settings");
    // The port list is filled when it drops down; the simulator's port is in it.
    w.Pick("ComboBoxUartPort", QString::fromStdString(sim.Port()));
    w.Click("ButtonOpenPort");
    ASSERT_TRUE(w.form.PortOpen());
    EXPECT_EQ(w.Text("ButtonOpenPort"), "Close");
    EXPECT_TRUE(w.Widget("ButtonWriteAllInfo")->isEnabled());

    ASSERT_TRUE(w.form.SendText("AT+NAME?\r\n"));
    ASSERT_TRUE(w.WaitFor([&] { return w.LogHasLine("OK", qRgb(0, 0, 255)); }));
    EXPECT_TRUE(w.LogHasLine("AT+NAME?", qRgb(255, 0, 0)));
    EXPECT_TRUE(w.LogHasLine("+NAME:QM-31D", qRgb(0, 0, 255)));

    w.Click("RadioButtonLanguageChinese");
    EXPECT_EQ(w.Text("ButtonOpenPort"), QString::fromUtf8("关闭端口"));
    EXPECT_EQ(w.Text("LabelPortSelected"), QString::fromUtf8("选择端口:"));
    EXPECT_EQ(w.window->windowTitle(), "Tarnwick V2.1.9");
    w.Click("ButtonOpenPort");
    EXPECT_FALSE(w.form.PortOpen());
    EXPECT_EQ(w.Text("ButtonOpenPort"), QString::fromUtf8("打开端口"));
    EXPECT_FALSE(w.Widget("ButtonWriteAllInfo")->isEnabled());
    w.Click("RadioButtonLanguageEnglish");
    EXPECT_EQ(w.Text("ButtonOpenPort"), "Open");
    EXPECT_TRUE(w.errors.empty());
  }
}

TEST(Spine, APortHeldByAnotherWindowDoesNotOpen) {
  const ScratchDir scratch;
  const std::string& dir = scratch.path;
  SimModule sim("QM-31");
  {
    Window first(dir + "/a");
    Window second(dir + "/b");
    first.Pick("ComboBoxUartPort", QString::fromStdString(sim.Port()));
    second.Pick("ComboBoxUartPort", QString::fromStdString(sim.Port()));
    first.Click("ButtonOpenPort");
    second.Click("ButtonOpenPort");
    EXPECT_TRUE(first.form.PortOpen());
    EXPECT_FALSE(second.form.PortOpen());
    EXPECT_EQ(second.Text("ButtonOpenPort"), "Open");
    // Said once, naming who holds it: here that is this very process.
    ASSERT_EQ(second.messages.size(), 1u);
    EXPECT_NE(second.messages[0].find(" is in use by "), std::string::npos) << second.messages[0];
    EXPECT_NE(second.messages[0].find("(PID " + std::to_string(::getpid()) + ")"), std::string::npos)
        << second.messages[0];
    EXPECT_TRUE(first.messages.empty());
  }
}

}  // namespace
