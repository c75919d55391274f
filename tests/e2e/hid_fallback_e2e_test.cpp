#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>

#include "e2e_fixture.h"
#include "hid_e2e_kit.h"
#include "qtview/desktop_hooks.h"

namespace tw::e2e {
namespace {

using Frames = std::vector<std::string>;

// Capture that cannot reach an X server, as in a Wayland session without
// XWayland: the test modes see only the input that reaches Tarnwick's own
// window, and Escape there still ends them. (Xvfb cannot drop RECORD alone:
// XTEST, which the test types with, goes with it.)
TEST(HidWithoutCapture, TestModesWorkOnTheWindowsOwnInputAndEscapeEndsThem) {
  ScratchDir dir;
  SimModule sim("VX-60");
  qt::DesktopHooks hooks(":65000");
  Window w(dir.path + "/settings", &hooks);
  w.OpenOn(sim, "VX-60");
  ASSERT_EQ(hooks.Limitation(), "no X display");
  FakeInput input;
  ASSERT_TRUE(input.Ok());
  input.Focus(w.window->winId());
  w.Settle(100);

  w.Click("ButtonHidKeyboardTest");
  EXPECT_TRUE(w.LogShown().contains("Desktop-wide input capture is not available (no X display): the test mode sees "
                                    "only input to this window"));
  input.Tap("a");
  ASSERT_TRUE(w.WaitFor([&] { return sim.HidFrames().size() >= 2; }, 10));
  EXPECT_EQ(sim.HidFrames(), (Frames{"HID keyboard mod=00 keys=04 00 00 00 00 00",
                                     "HID keyboard mod=00 keys=00 00 00 00 00 00"}));
  input.Tap("Escape");
  ASSERT_TRUE(w.WaitFor([&] { return w.window->isEnabled() && !w.form.KeyboardTestMode; }, 10));

  // The mouse, over the window.
  const QPoint at = w.window->mapToGlobal(QPoint(100, 100));
  input.MoveTo(at.x(), at.y());
  w.Settle(200);  // seen before the mode starts, so it is not its first movement
  w.Click("ButtonHidMouseTest");
  input.MoveTo(at.x() + 1, at.y() + 1);  // stored
  w.Settle(100);
  input.MoveTo(at.x() + 6, at.y() - 2);
  ASSERT_TRUE(w.WaitFor([&] { return sim.HidFrames().size() >= 3; }, 10));
  EXPECT_EQ(sim.HidFrames().back(), "HID mouse buttons=00 x=5 y=-3 wheel=0");
  input.Tap("Escape");
  ASSERT_TRUE(w.WaitFor([&] { return w.window->isEnabled() && !w.form.MouseTestMode; }, 10));
  // Said once only.
  EXPECT_EQ(w.LogShown().count("Desktop-wide input capture is not available"), 1);
}

// What Shift and the keys under it send, typed on the X server through
// XTEST: `display` is the hooks' X display (nullptr: the server's own, so
// the capture sees the keys; elsewhere: only Tarnwick's window does).
Frames TypeShifted(const char* display) {
  ScratchDir dir;
  SimModule sim("VX-60");
  qt::DesktopHooks hooks(display);
  Window w(dir.path + "/settings", &hooks);
  w.OpenOn(sim, "VX-60");
  FakeInput input;
  OtherWindow other;
  if (!input.Ok()) return {"no XTEST"};
  // The capture watches keys typed into another program; without it, only
  // Tarnwick's own window can be typed into.
  input.Focus(display ? w.window->winId() : other.Id());
  w.Settle(100);
  w.Click("ButtonHidKeyboardTest");
  input.Key("Shift_L", true);
  for (const char* key : {"1", "period", "slash", "apostrophe", "bracketleft", "grave", "a"}) input.Tap(key);
  input.Key("Shift_L", false);
  input.Tap("Escape");
  w.WaitFor([&] { return !w.form.KeyboardTestMode; }, 10);
  w.Settle(100);
  return sim.HidFrames();
}

// Qt reports Shift+1 as "exclam", which names no key: the window's own
// input must name the key as the capture does.
TEST(HidWithoutCapture, ShiftedKeysSendWhatTheCaptureSends) {
  const Frames expected{
      "HID keyboard mod=02 keys=00 00 00 00 00 00", "HID keyboard mod=02 keys=1E 00 00 00 00 00",
      "HID keyboard mod=02 keys=00 00 00 00 00 00", "HID keyboard mod=02 keys=37 00 00 00 00 00",
      "HID keyboard mod=02 keys=00 00 00 00 00 00", "HID keyboard mod=02 keys=38 00 00 00 00 00",
      "HID keyboard mod=02 keys=00 00 00 00 00 00", "HID keyboard mod=02 keys=34 00 00 00 00 00",
      "HID keyboard mod=02 keys=00 00 00 00 00 00", "HID keyboard mod=02 keys=2F 00 00 00 00 00",
      "HID keyboard mod=02 keys=00 00 00 00 00 00", "HID keyboard mod=02 keys=35 00 00 00 00 00",
      "HID keyboard mod=02 keys=00 00 00 00 00 00", "HID keyboard mod=02 keys=04 00 00 00 00 00",
      "HID keyboard mod=02 keys=00 00 00 00 00 00", "HID keyboard mod=00 keys=00 00 00 00 00 00",
  };
  const Frames captured = TypeShifted(nullptr);
  EXPECT_EQ(captured, expected);
  EXPECT_EQ(TypeShifted(":65000"), captured);
}

}  // namespace
}  // namespace tw::e2e
