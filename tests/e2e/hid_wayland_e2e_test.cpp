// The test modes in a Wayland session (sway_session.sh makes one): Tarnwick
// as a native Wayland client, and as an X11 client of Xwayland. Keys come
// from wtype, or from a whole keyboard of the test's own, through the
// compositor, as a person's keyboard would.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QGuiApplication>
#include <cstdint>
#include <string>
#include <vector>

#include <memory>

#include "e2e_fixture.h"
#include "hid_e2e_kit.h"
#include "qtview/desktop_hooks.h"
#include "virtual_keyboard.h"
#include "virtual_pointer.h"

extern char** environ;

namespace tw::e2e {
namespace {

using Frames = std::vector<std::string>;

// wtype with these arguments, to its end.
bool Wtype(std::vector<std::string> args) {
  args.insert(args.begin(), "wtype");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "wtype", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(HidInAWaylandSession, KeysReachTheModuleEscapeEndsBothModesAndTheLogSaysWhatIsSeen) {
  const bool native = QGuiApplication::platformName() == QLatin1String("wayland");
  ASSERT_TRUE(native || QGuiApplication::platformName() == QLatin1String("xcb"))
      << QGuiApplication::platformName().toStdString();
  ScratchDir dir;
  SimModule sim("VX-60");
  qt::DesktopHooks hooks;
  Window w(dir.path + "/settings", &hooks);
  w.OpenOn(sim, "VX-60");
  ASSERT_TRUE(w.form.PortOpen());
  // The compositor gives a new window the keyboard.
  ASSERT_TRUE(w.WaitFor([&] { return w.window->isActiveWindow(); }, 10)) << "the window never got the keyboard";
  const char* note = native ? "Desktop-wide input capture is not available (Qt runs on its wayland platform, which X "
                              "Record cannot watch): the test mode sees only input to this window"
                            : "In a Wayland session input capture sees X11 windows only: input to other windows and "
                              "to the desktop is not sent";
  EXPECT_EQ(hooks.Reach(), native ? ui::HookReach::OwnWindows : ui::HookReach::X11Windows);

  w.Click("ButtonHidKeyboardTest");
  ASSERT_FALSE(w.window->isEnabled());
  EXPECT_TRUE(w.LogHasLine(note, qRgb(0, 0, 255))) << w.LogShown().toStdString();
  ASSERT_TRUE(Wtype({"-P", "Shift_L", "-k", "b", "-p", "Shift_L", "-k", "a"}));
  ASSERT_TRUE(w.WaitFor([&] { return sim.HidFrames().size() >= 6; }, 10)) << sim.HidFrames().size();
  EXPECT_EQ(sim.HidFrames(), (Frames{"HID keyboard mod=02 keys=00 00 00 00 00 00",
                                     "HID keyboard mod=02 keys=05 00 00 00 00 00",
                                     "HID keyboard mod=02 keys=00 00 00 00 00 00",
                                     "HID keyboard mod=00 keys=00 00 00 00 00 00",
                                     "HID keyboard mod=00 keys=04 00 00 00 00 00",
                                     "HID keyboard mod=00 keys=00 00 00 00 00 00"}));
  ASSERT_TRUE(Wtype({"-k", "Escape"}));
  ASSERT_TRUE(w.WaitFor([&] { return w.window->isEnabled() && !w.form.KeyboardTestMode; }, 10))
      << "Escape ends the keyboard test";
  EXPECT_TRUE(w.LogHasLine("Exit Keyboard Test Mode", qRgb(0, 0, 255)));

  w.Click("ButtonHidMouseTest");
  ASSERT_TRUE(w.form.MouseTestMode);
  ASSERT_TRUE(Wtype({"-k", "Escape"}));
  ASSERT_TRUE(w.WaitFor([&] { return w.window->isEnabled() && !w.form.MouseTestMode; }, 10))
      << "Escape ends the mouse test";
  EXPECT_TRUE(w.LogHasLine("Exit Mouse Test Mode", qRgb(0, 0, 255)));
  EXPECT_EQ(w.LogShown().count(QString::fromLatin1(note)), 1) << "said once";
  EXPECT_EQ(sim.HidFrames().size(), 6u) << "Escape is never sent";
  EXPECT_TRUE(w.errors.empty());
}

// Keys of a whole PC keyboard, whose keymap the compositor switches to as
// it types: a keypad key is a digit with NumLock on and a navigation key with
// it off, and a digit under Shift is still its key, Shift going as its own.
// Natively only the window's own key events carry the lock; through
// Xwayland, X Record's state does.
TEST(HidInAWaylandSession, KeypadKeysFollowNumLockAndShiftedKeysKeepTheirKey) {
  ScratchDir dir;
  SimModule sim("VX-60");
  qt::DesktopHooks hooks;
  Window w(dir.path + "/settings", &hooks);
  w.OpenOn(sim, "VX-60");
  ASSERT_TRUE(w.form.PortOpen());
  VirtualKeyboard keyboard;
  ASSERT_TRUE(keyboard.Ok()) << "no virtual keyboard in this compositor";
  // Sway gives a new window the keyboard focus only while the seat has a
  // keyboard, which is the last one that typed: that one may have gone with
  // the test before. A Shift on its own is no input to the window.
  keyboard.Tap(KEY_LEFTSHIFT);
  ASSERT_TRUE(w.WaitFor([&] { return w.window->isActiveWindow(); }, 10)) << "the window never got the keyboard";
  const char* const up = "HID keyboard mod=00 keys=00 00 00 00 00 00";
  struct Case {
    const char* name;
    bool numLock;
    std::vector<std::uint32_t> keys;  // pressed in this order, released in the other
    Frames frames;
  };
  const Case cases[] = {
      {"keypad 7", true, {KEY_KP7}, {"HID keyboard mod=00 keys=5F 00 00 00 00 00", up}},
      {"keypad 1", true, {KEY_KP1}, {"HID keyboard mod=00 keys=59 00 00 00 00 00", up}},
      {"keypad .", true, {KEY_KPDOT}, {"HID keyboard mod=00 keys=63 00 00 00 00 00", up}},
      {"Shift+1", true, {KEY_LEFTSHIFT, KEY_1},
       {"HID keyboard mod=02 keys=00 00 00 00 00 00", "HID keyboard mod=02 keys=1E 00 00 00 00 00",
        "HID keyboard mod=02 keys=00 00 00 00 00 00", up}},
      {"Home", false, {KEY_KP7}, {"HID keyboard mod=00 keys=4A 00 00 00 00 00", up}},
      {"End", false, {KEY_KP1}, {"HID keyboard mod=00 keys=4D 00 00 00 00 00", up}},
      {"Delete", false, {KEY_KPDOT}, {"HID keyboard mod=00 keys=4C 00 00 00 00 00", up}},
  };
  bool numLock = false;  // a new keyboard's
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (numLock != c.numLock) {
      // Outside the test mode, so the lock key itself is not sent.
      keyboard.Tap(KEY_NUMLOCK);
      numLock = c.numLock;
      w.Settle(100);
    }
    const std::size_t before = sim.HidFrames().size();
    w.Click("ButtonHidKeyboardTest");
    ASSERT_TRUE(w.form.KeyboardTestMode);
    for (std::uint32_t key : c.keys) keyboard.Key(key, true);
    for (auto key = c.keys.rbegin(); key != c.keys.rend(); ++key) keyboard.Key(*key, false);
    ASSERT_TRUE(w.WaitFor([&] { return sim.HidFrames().size() >= before + c.frames.size(); }, 10))
        << sim.HidFrames().size() - before << " frames";
    const Frames frames = sim.HidFrames();
    EXPECT_EQ(Frames(frames.begin() + before, frames.end()), c.frames);
    keyboard.Tap(KEY_ESC);
    ASSERT_TRUE(w.WaitFor([&] { return w.window->isEnabled() && !w.form.KeyboardTestMode; }, 10))
        << "Escape ends the keyboard test";
  }
  EXPECT_TRUE(w.errors.empty());
}

// Pointer motion through the compositor: natively over Tarnwick's own window;
// through Xwayland over another program's X11 window that asks for no motion
// at all, where X Record used to get it only at the next click.
TEST(HidInAWaylandSession, PointerMovesArriveAsTheyHappenAndAddUp) {
  const bool native = QGuiApplication::platformName() == QLatin1String("wayland");
  ScratchDir dir;
  SimModule sim("RZT-70");
  qt::DesktopHooks hooks;
  Window w(dir.path + "/settings", &hooks);
  w.OpenOn(sim, "RZT-70");
  ASSERT_TRUE(w.form.PortOpen());
  VirtualPointer pointer;
  ASSERT_TRUE(pointer.Ok()) << "no virtual pointer in this compositor";
  // Sway floats Tarnwick's fixed-size window in the middle of the 1280 x 900
  // output; another window is tiled over the whole output behind it.
  std::unique_ptr<OtherWindow> other;
  if (!native) other = std::make_unique<OtherWindow>();
  w.Settle(300);
  const int x = native ? 640 : 100, y = 450;
  pointer.MoveTo(x, y);
  w.Settle(200);
  w.Click("ButtonHidMouseTest");
  ASSERT_TRUE(w.form.MouseTestMode);
  pointer.MoveTo(x + 2, y + 1);  // the first movement is only stored
  w.Settle(200);
  struct Step {
    int dx, dy;
    const char* frame;
  };
  const Step steps[] = {{12, 6, "HID mouse buttons=00 x=10 y=5 wheel=0"},
                        {32, -4, "HID mouse buttons=00 x=20 y=-10 wheel=0"},
                        {40, 20, "HID mouse buttons=00 x=8 y=24 wheel=0"}};
  std::size_t n = 0;
  for (const Step& step : steps) {
    pointer.MoveTo(x + step.dx, y + step.dy);
    ++n;
    // Long before the next move, which a person makes a fifth of a second later.
    ASSERT_TRUE(w.WaitFor([&] { return sim.HidFrames().size() >= n; }, 2))
        << "the movement to " << step.dx << "," << step.dy << " did not arrive";
    EXPECT_EQ(sim.HidFrames().back(), step.frame);
    w.Settle(200);
  }
  pointer.Button(0x110, true);  // BTN_LEFT
  pointer.Button(0x110, false);
  ASSERT_TRUE(w.WaitFor([&] { return sim.HidFrames().size() >= n + 2; }, 5));
  const Frames frames = sim.HidFrames();
  EXPECT_EQ(Frames(frames.begin() + n, frames.end()),
            (Frames{"HID mouse buttons=01 x=0 y=0 wheel=0", "HID mouse buttons=00 x=0 y=0 wheel=0"}));
  ASSERT_TRUE(Wtype({"-k", "Escape"}));
  ASSERT_TRUE(w.WaitFor([&] { return w.window->isEnabled() && !w.form.MouseTestMode; }, 10));
  EXPECT_TRUE(w.errors.empty());
}

}  // namespace
}  // namespace tw::e2e
