// The keyboard and mouse test modes, with events fed to the hook procedures
// as the desktop would deliver them.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "pty_pair.h"
#include "ui/virtual_clock.h"

using tw::test::AppFixture;
using tw::test::kModulePort;
using tw::test::PtyPair;
using tw::test::Utf8;
using tw::ui::KeyHookEvent;
using tw::ui::MouseHookEvent;
using tw::ui::MouseMessage;

namespace {

constexpr std::uint32_t kA = 0x41, kB = 0x42, kEsc = 0x1B, kLShift = 0xA0, kLWin = 0x5B, kRWin = 0x5C,
                        kVolumeUp = 0xAF;

// A keyboard report with modifier `mod` and key slots `keys`.
std::string Kbd(const char* mod, const char* keys) {
  return std::string("CC AA 0F 02 01 ") + mod + " 00 " + keys + " CC BB";
}
std::string Mouse(const char* buttons, const char* x, const char* y, const char* wheel) {
  return std::string("CC AA 0E 01 03 ") + buttons + " " + x + " " + y + " " + wheel + " CC BB";
}

// Tarnwick on VX-60 with the port open; `Take` returns what was logged since
// the last call: frames as their dumps, other lines as they are.
struct Mode {
  AppFixture app;
  PtyPair pty{kModulePort};
  tw::app::TForm1& f = app.form;
  tw::ui::VirtualClock clock{app.form};
  std::size_t seen = 0;

  explicit Mode(const char* model = "VX-60", tw::ui::InputHooks* hooks = nullptr) : app({}, hooks) {
    app.ports = {pty.path()};
    f.FormCreate();
    f.ComboBoxModelNo->SetText(model);
    f.ComboBoxModelNoChange();
    f.ButtonOpenPort->UserClick();
  }
  void Key(bool press, std::uint32_t vk) { f.KeyboardHookProc(KeyHookEvent{press, vk}); }
  void Tap(std::uint32_t vk) {
    Key(true, vk);
    Key(false, vk);
  }
  void Move(int x, int y) { f.MouseHookProc(MouseHookEvent{MouseMessage::Move, x, y, 0}); }
  void Send(MouseMessage m, int wheel = 0) { f.MouseHookProc(MouseHookEvent{m, 0, 0, wheel}); }
  std::vector<std::string> Take() {
    const std::string log = f.RichEdit1->Text().substr(seen);
    seen = f.RichEdit1->Text().size();
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > 2 && line.front() == '[') line = line.substr(1, line.size() - 2);
      lines.push_back(Utf8(line));
    }
    return lines;
  }
};

using Lines = std::vector<std::string>;

// Hooks whose clock and reach the test sets. Events go in through the
// procedures the form installed, as the platform's would.
struct FakeHooks : tw::ui::InputHooks {
  std::function<void(const MouseHookEvent&)> mouse;
  std::function<void(const KeyHookEvent&)> keyboard;
  tw::ui::HookReach reach = tw::ui::HookReach::Desktop;
  std::string why;
  std::uint32_t now = 0;

  tw::ui::HookHandle InstallMouseHook(std::function<void(const MouseHookEvent&)> proc) override {
    mouse = std::move(proc);
    return 1;
  }
  tw::ui::HookHandle InstallKeyboardHook(std::function<void(const KeyHookEvent&)> proc) override {
    keyboard = std::move(proc);
    return 2;
  }
  void Unhook(tw::ui::HookHandle h) override {
    if (h == 1) mouse = nullptr;
    if (h == 2) keyboard = nullptr;
  }
  tw::ui::HookReach Reach() const override { return reach; }
  std::string Limitation() const override { return why; }
  std::uint32_t Now() override { return now; }
};

TEST(KeyboardTestMode, KeysBecomeReportsAndEscapeEndsTheMode) {
  Mode m;
  m.f.ButtonHidKeyboardTest->UserClick();
  EXPECT_EQ(m.Take(), Lines{"Enter Keyboard Test Mode, Press \"ESC\" key to exit"});
  EXPECT_FALSE(m.f.Enabled());
  for (auto* c : m.f.TestModeLockSet()) EXPECT_FALSE(c->Enabled()) << c->Name();

  m.Tap(kA);
  EXPECT_EQ(m.Take(), (Lines{Kbd("00", "04 00 00 00 00 00"), Kbd("00", "00 00 00 00 00 00")}));
  // Auto-repeat: a held letter reports once, a held Shift at every repeat.
  m.Key(true, kA), m.Key(true, kA), m.Key(true, kA);
  m.Key(true, kLShift), m.Key(true, kLShift);
  EXPECT_EQ(m.Take(), (Lines{Kbd("00", "04 00 00 00 00 00"), Kbd("02", "04 00 00 00 00 00"),
                             Kbd("02", "04 00 00 00 00 00")}));
  m.Key(false, kLShift), m.Key(false, kA);
  m.Take();
  // The Windows keys: left sets 0x80, right 0x08.
  m.Key(true, kLWin), m.Key(true, kRWin), m.Key(false, kLWin), m.Key(false, kRWin);
  EXPECT_EQ(m.Take(), (Lines{Kbd("80", "00 00 00 00 00 00"), Kbd("88", "00 00 00 00 00 00"),
                             Kbd("08", "00 00 00 00 00 00"), Kbd("00", "00 00 00 00 00 00")}));
  m.Tap(kVolumeUp);
  EXPECT_EQ(m.Take(), (Lines{"CC AA 09 03 02 01 00 CC BB", "CC AA 09 03 02 00 00 CC BB"}));
  // A key outside the map, and one with a row of value 0, do nothing.
  m.Tap(0xFF), m.Tap(0x10), m.Tap(0x7C);
  EXPECT_EQ(m.Take(), Lines{});
  EXPECT_EQ(m.f.Edit2->Text(), "up:7C") << "the trace sees every key";

  m.Tap(kEsc);
  EXPECT_EQ(m.Take(), Lines{"Exit Keyboard Test Mode"});
  EXPECT_TRUE(m.f.Enabled());
  EXPECT_FALSE(m.f.KeyboardTestMode);
  for (auto* c : m.f.TestModeLockSet()) EXPECT_TRUE(c->Enabled()) << c->Name();
  // Outside the modes keys only leave their trace, Escape included.
  m.Tap(kA), m.Tap(kLShift), m.Tap(kVolumeUp), m.Tap(kEsc);
  EXPECT_EQ(m.Take(), Lines{});
  EXPECT_EQ(m.f.Edit2->Text(), "up:1B");
}

TEST(KeyboardTestMode, SixSlotsAtMostAndTheSeventhKeyIsIgnoredBothWays) {
  Mode m;
  m.f.ButtonHidKeyboardTest->UserClick();
  m.Take();
  for (std::uint32_t vk = kA; vk < kA + 7; ++vk) m.Key(true, vk);
  const Lines pressed = m.Take();
  ASSERT_EQ(pressed.size(), 6u);
  EXPECT_EQ(pressed.back(), Kbd("00", "04 05 06 07 08 09"));
  m.Key(false, kA + 6);
  EXPECT_EQ(m.Take(), Lines{});
  m.Key(false, kB);
  EXPECT_EQ(m.Take(), Lines{Kbd("00", "04 00 06 07 08 09")});
  // The freed slot is the first free one again.
  m.Key(true, kA + 6);
  EXPECT_EQ(m.Take(), Lines{Kbd("00", "04 0A 06 07 08 09")});
}

TEST(KeyboardTestMode, ShiftThenAAndKeysHeldAcrossEscape) {
  Mode m;
  m.f.ButtonHidKeyboardTest->UserClick();
  m.Take();
  m.Key(true, kLShift), m.Key(true, kA);
  EXPECT_EQ(m.Take(), (Lines{Kbd("02", "00 00 00 00 00 00"), Kbd("02", "04 00 00 00 00 00")}));
  m.Key(true, kEsc);
  EXPECT_EQ(m.Take(), Lines{"Exit Keyboard Test Mode"}) << "Escape is never sent";
  m.Key(false, kEsc);
  // A's release still frees its slot; Shift's is ignored outside the mode.
  m.Key(false, kA);
  m.Key(false, kLShift);
  EXPECT_EQ(m.Take(), Lines{Kbd("02", "00 00 00 00 00 00")});
  EXPECT_EQ(m.f.Keyboard.modifiers, 0x02);
  // The next mode starts with free slots but still holds Shift, until it is
  // pressed and released there.
  m.f.ButtonHidKeyboardTest->UserClick();
  m.Take();
  m.Tap(kB);
  m.Key(true, kLShift), m.Key(false, kLShift);
  EXPECT_EQ(m.Take(), (Lines{Kbd("02", "05 00 00 00 00 00"), Kbd("02", "00 00 00 00 00 00"),
                             Kbd("02", "00 00 00 00 00 00"), Kbd("00", "00 00 00 00 00 00")}));
}

TEST(KeyboardTestMode, APortThatFailsToReopenShowsPortErrorButKeepsTheState) {
  Mode m;
  m.f.ButtonHidKeyboardTest->UserClick();
  m.Take();
  m.pty.Unplug();
  m.Key(true, kA);
  EXPECT_EQ(m.app.messages, (std::vector<std::string>{"Port Error"}));
  EXPECT_EQ(m.Take(), Lines{});
  EXPECT_EQ(m.f.Keyboard.keys[0], 0x04);
}

TEST(MouseTestMode, MovesAreScaledThrottledAndCarryTheWholeDistance) {
  struct Case {
    const char* factor;
    const char* x;
    const char* y;
  };
  for (const Case& c : {Case{"1", "05 00", "FD FF"}, Case{"2", "0A 00", "FA FF"}, Case{"0.5", "02 00", "FF FF"}}) {
    SCOPED_TRACE(c.factor);
    Mode m;
    m.f.ComboBoxMouseMultiple->SetText(c.factor);
    m.f.ButtonHidMouseTestClick();
    EXPECT_EQ(m.Take(), Lines{"Enter Mouse Test mode, Press \"ESC\" key to exit"});
    EXPECT_TRUE(m.f.TimerHid->Enabled());
    m.Move(100, 100);
    EXPECT_EQ(m.Take(), Lines{}) << "the first movement is only stored";
    m.Move(105, 97);
    EXPECT_EQ(m.Take(), Lines{Mouse("00", c.x, c.y, "00 00")});
  }
  Mode m;
  m.f.ButtonHidMouseTestClick();
  m.Take();
  m.Move(0, 0);
  m.Move(1, 0);  // sent; the throttle closes for 30 ms
  m.clock.Advance(10);
  m.Move(5, 2), m.Move(9, 4);
  m.clock.Advance(19);
  m.Move(12, 6);
  EXPECT_EQ(m.Take(), Lines{Mouse("00", "01 00", "00 00", "00 00")}) << "one report per 30 ms";
  // The movement held back goes out at the tick, even if the pointer has
  // stopped: the reports add up to where it went.
  m.clock.Advance(1);
  EXPECT_EQ(m.Take(), Lines{Mouse("00", "0B 00", "06 00", "00 00")}) << "the whole distance since the last report";
  m.Move(13, 6);
  m.Move(12, 6);  // and back: nothing is held back any more
  m.clock.Advance(30);
  EXPECT_EQ(m.Take(), Lines{});
  m.Move(12, 6);
  EXPECT_EQ(m.Take(), Lines{}) << "no movement, no report";
  m.Move(20, 10);
  m.clock.Advance(5);
  m.Move(25, 10);
  m.clock.Advance(30);
  EXPECT_EQ(m.Take(), (Lines{Mouse("00", "08 00", "04 00", "00 00"), Mouse("00", "05 00", "00 00", "00 00")}));
  // Leaving the mode drops what is held back.
  m.Move(30, 10);
  m.Move(40, 10);
  m.Tap(kEsc);
  m.clock.Advance(30);
  EXPECT_EQ(m.Take(), Lines{"Exit Mouse Test Mode"});
}

TEST(MouseTestMode, ButtonsWheelAndEscape) {
  Mode m;
  m.f.ButtonHidMouseTestClick();
  m.Take();
  m.Move(50, 50);
  m.Send(MouseMessage::LeftDown);
  m.Move(52, 50);
  m.Send(MouseMessage::Wheel, 120);
  m.Send(MouseMessage::Wheel, -120);
  m.Send(MouseMessage::Wheel, 60);
  m.Send(MouseMessage::RightDown);
  m.Send(MouseMessage::MiddleDown);
  m.Send(MouseMessage::LeftUp);
  m.Send(MouseMessage::Other);
  EXPECT_EQ(m.Take(), (Lines{Mouse("01", "00 00", "00 00", "00 00"), Mouse("01", "02 00", "00 00", "00 00"),
                             Mouse("00", "00 00", "00 00", "01 00"), Mouse("00", "00 00", "00 00", "FF FF"),
                             Mouse("00", "00 00", "00 00", "00 00"), Mouse("03", "00 00", "00 00", "00 00"),
                             Mouse("07", "00 00", "00 00", "00 00"), Mouse("06", "00 00", "00 00", "00 00")}));
  m.Tap(kEsc);
  EXPECT_EQ(m.Take(), Lines{"Exit Mouse Test Mode"});
  EXPECT_FALSE(m.f.TimerHid->Enabled());
  EXPECT_TRUE(m.f.Enabled());
  // Outside the mode the mouse sends nothing.
  m.Send(MouseMessage::LeftDown), m.Move(70, 70), m.Move(80, 80), m.Send(MouseMessage::Wheel, 120);
  EXPECT_EQ(m.Take(), Lines{});
}

TEST(TestModes, LeavingEnablesTheLockSetByModelAndSpeaksTheLanguage) {
  struct Case {
    const char* model;
    bool readAll, sppData;
  };
  for (const Case& c : {Case{"VX-60", true, true}, Case{"RZT-70", true, false}, Case{"QM-32", false, false}}) {
    SCOPED_TRACE(c.model);
    Mode m(c.model);
    m.f.RadioButtonLanguageChinese->UserClick();
    m.f.ButtonHidKeyboardTestClick();
    m.Tap(kEsc);
    m.f.ButtonHidMouseTestClick();
    m.Tap(kEsc);
    EXPECT_EQ(m.Take(), (Lines{"进入键盘测试模式,按\"ESC\"键退出", "退出键盘测试模式",
                               "进入鼠标测试模式,按\"ESC\"键退出", "退出鼠标测试模式"}));
    EXPECT_EQ(m.f.ButtonReadAllInfo->Enabled(), c.readAll);
    EXPECT_EQ(m.f.ButtonSendSppData->Enabled(), c.sppData);
    // Everything else is enabled, whatever the model's panel had set.
    EXPECT_TRUE(m.f.GroupBoxBleMaster->Enabled());
    EXPECT_TRUE(m.f.EditInquiryCode->Enabled());
  }
}

// The hooks may hand over input the window has already acted on: the click
// that started the mouse test, say, reaches the window before the desktop
// capture's copy of it reaches the hooks. Only what happened after the mode
// began is the mode's.
TEST(TestModes, InputFromBeforeTheModeBeganIsNotTheModes) {
  // The last two start before the clock wraps: the mode's input all before
  // it, and the mode's input after it while the start is before.
  for (std::uint32_t start : {1000u, 0xFFFFFFF0u, 0xFFFFFFFEu}) {
    SCOPED_TRACE(start);
    FakeHooks hooks;
    hooks.now = start;
    Mode m("VX-60", &hooks);
    auto mouse = [&](MouseMessage message, int x, int y, int after, int wheel = 0) {
      hooks.mouse(MouseHookEvent{message, x, y, wheel, start + static_cast<std::uint32_t>(after)});
    };
    auto key = [&](bool press, std::uint32_t vk, int after) {
      hooks.keyboard(KeyHookEvent{press, vk, start + static_cast<std::uint32_t>(after)});
    };
    m.f.ButtonHidMouseTest->UserClick();
    m.Take();
    mouse(MouseMessage::LeftDown, 10, 10, -3);
    mouse(MouseMessage::LeftUp, 10, 10, 0);
    mouse(MouseMessage::Wheel, 10, 10, 0, 120);
    key(true, kEsc, 0);
    EXPECT_EQ(m.Take(), Lines{}) << "the click that started the mode, and an Escape before it";
    EXPECT_TRUE(m.f.MouseTestMode);
    // A move from before still gives the place the next one starts from.
    mouse(MouseMessage::Move, 10, 10, 0);
    mouse(MouseMessage::Move, 15, 7, 1);
    mouse(MouseMessage::LeftDown, 15, 7, 2);
    EXPECT_EQ(m.Take(), (Lines{Mouse("00", "05 00", "FD FF", "00 00"), Mouse("01", "00 00", "00 00", "00 00")}));
    key(true, kEsc, 3);
    EXPECT_EQ(m.Take(), Lines{"Exit Mouse Test Mode"});

    // The key that started the keyboard test (Space on the button) is not sent.
    hooks.now = start + 10;
    m.f.ButtonHidKeyboardTest->UserClick();
    m.Take();
    key(false, 0x20, 10);
    key(true, kA, 10);
    EXPECT_EQ(m.Take(), Lines{});
    key(true, kB, 11);
    EXPECT_EQ(m.Take(), Lines{Kbd("00", "05 00 00 00 00 00")});
  }
}

// Said once per run, in the log, before the mode's own line.
TEST(TestModes, WhatTheHooksCannotSeeIsSaidOnce) {
  using tw::ui::HookReach;
  struct Case {
    HookReach reach;
    const char* why;
    bool english;
    const char* note;  // nullptr: none
  };
  const Case cases[] = {
      {HookReach::Desktop, "", true, nullptr},
      {HookReach::X11Windows, "a Wayland session", true,
       "In a Wayland session input capture sees X11 windows only: input to other windows and to the desktop is not "
       "sent"},
      {HookReach::X11Windows, "a Wayland session", false,
       "在 Wayland 会话中只能捕获 X11 窗口的输入：其他窗口和桌面的输入不会发送"},
      {HookReach::OwnWindows, "Qt runs on its wayland platform, which X Record cannot watch", true,
       "Desktop-wide input capture is not available (Qt runs on its wayland platform, which X Record cannot watch): "
       "the test mode sees only input to this window"},
      {HookReach::OwnWindows, "no X display", false, "无法捕获整个桌面的输入(no X display)：测试模式只接收本窗口的输入"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note ? c.note : "none");
    FakeHooks hooks;
    hooks.reach = c.reach;
    hooks.why = c.why;
    Mode m("VX-60", &hooks);
    if (!c.english) m.f.RadioButtonLanguageChinese->UserClick();
    m.Take();
    m.f.ButtonHidKeyboardTest->UserClick();
    hooks.keyboard(KeyHookEvent{true, kEsc, 1});
    m.f.ButtonHidMouseTest->UserClick();
    hooks.keyboard(KeyHookEvent{true, kEsc, 1});
    Lines expected;
    if (c.note) expected.push_back(c.note);
    const Lines modes = c.english ? Lines{"Enter Keyboard Test Mode, Press \"ESC\" key to exit", "Exit Keyboard Test Mode",
                                          "Enter Mouse Test mode, Press \"ESC\" key to exit", "Exit Mouse Test Mode"}
                                  : Lines{"进入键盘测试模式,按\"ESC\"键退出", "退出键盘测试模式",
                                          "进入鼠标测试模式,按\"ESC\"键退出", "退出鼠标测试模式"};
    expected.insert(expected.end(), modes.begin(), modes.end());
    EXPECT_EQ(m.Take(), expected);
  }
}

}  // namespace
