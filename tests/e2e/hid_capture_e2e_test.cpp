#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <thread>
#include <string>

#include "e2e_fixture.h"
#include "hid_e2e_kit.h"
#include "qtview/desktop_hooks.h"

namespace tw::e2e {
namespace {

using Frames = std::vector<std::string>;

// Tarnwick with its desktop hooks on a simulated HID module, port open.
struct HidSession {
  explicit HidSession(const char* model) : sim(model), w(dir.path + "/settings", &hooks) {
    w.OpenOn(sim, model);
  }
  // Waits until the module has decoded `n` frames more than `from`; those frames.
  Frames NewFrames(std::size_t from, std::size_t n) {
    w.WaitFor([&] { return sim.HidFrames().size() >= from + n; }, 10);
    Frames all = sim.HidFrames();
    return Frames(all.begin() + std::min(from, all.size()), all.end());
  }
  ScratchDir dir;
  SimModule sim;
  qt::DesktopHooks hooks;
  Window w;
};

TEST(HidEndToEnd, EveryHidButtonSendsItsFramesToTheModule) {
  for (const char* model : {"RZT-70", "VX-60"}) {
    SCOPED_TRACE(model);
    HidSession s(model);
    ASSERT_TRUE(s.w.form.PortOpen());
    s.w.Click("ButtonHidKeyboard");
    s.w.Click("ButtonHidKeyboardLayout");
    s.w.Type("EditHidMouseX", "5");
    s.w.Type("EditHidMouseY", "-3");
    s.w.Click("ButtonHidSendMouse");
    // Whichever mouse button presses it, the control decides the button sent.
    QWidget* left = s.w.Widget("ButtonHidMouseLeft");
    QTest::mousePress(left, Qt::RightButton, {}, left->rect().center());
    QTest::mouseRelease(left, Qt::RightButton, {}, left->rect().center());
    s.w.Click("ButtonHidMouseRight");
    EXPECT_EQ(s.NewFrames(0, 8), (Frames{"HID text \"123456789\" (9 bytes)", "HID consumer word=0020",
                                         "HID consumer word=0000", "HID mouse buttons=00 x=5 y=-3 wheel=0",
                                         "HID mouse buttons=01 x=0 y=0 wheel=0", "HID mouse buttons=00 x=0 y=0 wheel=0",
                                         "HID mouse buttons=02 x=0 y=0 wheel=0",
                                         "HID mouse buttons=00 x=0 y=0 wheel=0"}));
    EXPECT_TRUE(s.w.errors.empty());
  }
}

TEST(HidEndToEnd, KeyboardTestMirrorsKeysTypedIntoAnotherWindowAndEscapeEndsIt) {
  HidSession s("VX-60");
  ASSERT_TRUE(s.hooks.Limitation().empty()) << s.hooks.Limitation();
  FakeInput input;
  OtherWindow other;
  ASSERT_TRUE(input.Ok());
  input.Focus(other.Id());
  s.w.Click("ButtonHidKeyboardTest");
  ASSERT_FALSE(s.w.window->isEnabled());
  other.TakeKeys();

  input.Key("Shift_L", true);
  input.Tap("a");
  input.Key("Shift_L", false);
  EXPECT_EQ(s.NewFrames(0, 4), (Frames{"HID keyboard mod=02 keys=00 00 00 00 00 00",
                                       "HID keyboard mod=02 keys=04 00 00 00 00 00",
                                       "HID keyboard mod=02 keys=00 00 00 00 00 00",
                                       "HID keyboard mod=00 keys=00 00 00 00 00 00"}));
  // The other window got its keys all the same.
  const auto keys = other.TakeKeys();
  EXPECT_EQ(keys, (std::vector<std::pair<bool, std::string>>{
                      {true, "Shift_L"}, {true, "a"}, {false, "a"}, {false, "Shift_L"}}));

  input.Tap("Escape");
  ASSERT_TRUE(s.w.WaitFor([&] { return s.w.window->isEnabled(); }, 10)) << "Escape gives the window back";
  EXPECT_TRUE(s.w.LogHasLine("Exit Keyboard Test Mode", qRgb(0, 0, 255)));
  EXPECT_TRUE(s.w.Widget("ButtonHidKeyboardTest")->isEnabled());
  // Outside the mode keys are not sent.
  input.Tap("b");
  s.w.Settle(200);
  EXPECT_EQ(s.sim.HidFrames().size(), 4u);
}

TEST(HidEndToEnd, MouseTestMirrorsMovesButtonsAndTheWheelAndEscapeEndsIt) {
  HidSession s("RZT-70");
  FakeInput input;
  OtherWindow other;
  input.Focus(other.Id());
  input.MoveTo(1000, 800);
  s.w.Settle(200);  // seen before the mode starts, so it is not its first movement
  s.w.Click("ButtonHidMouseTest");
  ASSERT_FALSE(s.w.window->isEnabled());
  input.MoveTo(1010, 810);  // the first movement is only stored
  s.w.Settle(100);
  input.MoveTo(1015, 807);
  EXPECT_EQ(s.NewFrames(0, 1), Frames{"HID mouse buttons=00 x=5 y=-3 wheel=0"});
  input.Button(1, true);
  input.Button(1, false);
  input.Button(4, true);
  input.Button(4, false);
  input.Button(5, true);
  input.Button(5, false);
  EXPECT_EQ(s.NewFrames(1, 4), (Frames{"HID mouse buttons=01 x=0 y=0 wheel=0", "HID mouse buttons=00 x=0 y=0 wheel=0",
                                       "HID mouse buttons=00 x=0 y=0 wheel=1",
                                       "HID mouse buttons=00 x=0 y=0 wheel=-1"}));
  input.Tap("Escape");
  ASSERT_TRUE(s.w.WaitFor([&] { return s.w.window->isEnabled(); }, 10));
  EXPECT_TRUE(s.w.LogHasLine("Exit Mouse Test Mode", qRgb(0, 0, 255)));
  input.MoveTo(900, 900);
  s.w.Settle(200);
  EXPECT_EQ(s.sim.HidFrames().size(), 5u) << "outside the mode the mouse sends nothing";
}

// The click that starts the mode reaches the window before the capture's
// copy of it reaches the hooks; that copy is not the mode's input. Clicked
// for real, through the X server, as the capture sees a person's click.
TEST(HidEndToEnd, MouseTestStartedByARealClickSendsNothingBeforeTheFirstMovement) {
  HidSession s("RZT-70");
  ASSERT_TRUE(s.hooks.Limitation().empty()) << s.hooks.Limitation();
  FakeInput input;
  ASSERT_TRUE(input.Ok());
  QWidget* button = s.w.Widget("ButtonHidMouseTest");
  const QPoint at = button->mapToGlobal(button->rect().center());
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    input.MoveTo(at.x(), at.y());
    s.w.Settle(50);
    const std::size_t before = s.sim.HidFrames().size();
    // Pressed and released while the window waits for its events, as it
    // does when a person clicks: the release reaches Qt and the capture at
    // the same time, and either may come first.
    std::thread person([round] {
      FakeInput hand;
      hand.Button(1, true);
      std::this_thread::sleep_for(std::chrono::milliseconds(30 + 5 * round));
      hand.Button(1, false);
    });
    const bool started = s.w.WaitFor([&] { return s.w.form.MouseTestMode; }, 10);
    person.join();
    ASSERT_TRUE(started) << "the click starts the mode";
    // Long enough for the capture's copies of the click to arrive.
    s.w.Settle(150);
    EXPECT_EQ(s.sim.HidFrames().size(), before) << "nothing before the first movement";
    input.MoveTo(at.x() + 3, at.y() + 2);  // the first movement is only stored
    s.w.Settle(50);
    input.MoveTo(at.x() + 7, at.y() - 1);
    const Frames frames = s.NewFrames(before, 1);
    EXPECT_EQ(frames, Frames{"HID mouse buttons=00 x=4 y=-3 wheel=0"});
    input.Tap("Escape");
    ASSERT_TRUE(s.w.WaitFor([&] { return s.w.window->isEnabled() && !s.w.form.MouseTestMode; }, 10));
  }
}

}  // namespace
}  // namespace tw::e2e
