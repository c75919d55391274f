// Each test owns a private Xvfb, injects input into it through XTEST from this process, and checks what the capture
// hands to its sink.

#include "platform/input_capture.h"

#include <gtest/gtest.h>

// Xlib after gtest: Xlib's None macro breaks gtest's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "xvfb.h"

namespace {
// Xlib's event codes are macros spelt like the capture's enumerators.
constexpr int kXKeyPress = KeyPress;
constexpr int kXMotionNotify = MotionNotify;
constexpr int kXMapNotify = MapNotify;
}  // namespace
#undef KeyPress
#undef KeyRelease
#undef ButtonPress
#undef ButtonRelease
#undef MotionNotify

namespace tw::platform {
namespace {

using tw::test::Xvfb;
using Type = InputEvent::Type;

// Long enough for a loaded machine; events that take longer are lost, not late.
constexpr auto kEventWait = std::chrono::seconds(10);

// Collects what the capture thread hands over.
class Recorder {
 public:
  InputCapture::Sink Sink() {
    return [this](const InputEvent& e) {
      std::lock_guard lock(mutex_);
      events_.push_back(e);
      if (std::this_thread::get_id() == testThread_) onTestThread_ = true;
      changed_.notify_all();
    };
  }
  // Everything received, once at least n events arrived or the wait ran out.
  std::vector<InputEvent> Wait(std::size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kEventWait, [&] { return events_.size() >= n; });
    return events_;
  }
  bool CalledOnTestThread() {
    std::lock_guard lock(mutex_);
    return onTestThread_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<InputEvent> events_;
  const std::thread::id testThread_ = std::this_thread::get_id();
  bool onTestThread_ = false;
};

// Waits for an event of the given type on a client's own connection, the way any other program gets its input.
bool ClientReceives(Display* d, int type, XEvent* out) {
  const auto giveUp = std::chrono::steady_clock::now() + kEventWait;
  while (std::chrono::steady_clock::now() < giveUp) {
    while (XPending(d) > 0) {
      XNextEvent(d, out);
      if (out->type == type) return true;
    }
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    ::poll(&p, 1, 100);
  }
  return false;
}

class InputCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Xvfb::Available()) GTEST_SKIP() << "no Xvfb on PATH (scripts/deps.sh installs it)";
    server_ = std::make_unique<Xvfb>();
    ASSERT_FALSE(server_->Name().empty()) << "Xvfb did not start";
    input_ = XOpenDisplay(server_->Name().c_str());
    ASSERT_NE(input_, nullptr);
  }
  void TearDown() override {
    capture_.Stop();
    CloseInput();
    server_.reset();
  }

  bool StartCapture() {
    std::string why;
    const bool started = capture_.Start(recorder_.Sink(), &why, server_->Name().c_str());
    EXPECT_TRUE(started) << why;
    return started;
  }
  // A connection that is open when its server dies ends the process through Xlib's default handler.
  void CloseInput() {
    if (input_ != nullptr) XCloseDisplay(input_);
    input_ = nullptr;
  }
  KeyCode Code(KeySym sym) { return XKeysymToKeycode(input_, sym); }
  void Key(KeyCode code, bool down) {
    XTestFakeKeyEvent(input_, code, down, CurrentTime);
    XSync(input_, False);
  }
  void Tap(KeyCode code) {
    Key(code, true);
    Key(code, false);
  }
  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(input_, DefaultScreen(input_), x, y, CurrentTime);
    XSync(input_, False);
  }
  void Button(unsigned button, bool down) {
    XTestFakeButtonEvent(input_, button, down, CurrentTime);
    XSync(input_, False);
  }

  std::unique_ptr<Xvfb> server_;
  Display* input_ = nullptr;
  Recorder recorder_;
  InputCapture capture_;  // after the recorder, so it stops before the recorder goes
};

TEST_F(InputCaptureTest, KeysArriveInOrderWithTheirKeysymsAndModifiers) {
  ASSERT_TRUE(StartCapture());
  const KeyCode a = Code(XK_a), shift = Code(XK_Shift_L), kp1 = Code(XK_KP_1);
  Tap(a);
  Key(shift, true);
  Tap(a);
  Key(shift, false);
  XkbLockModifiers(input_, XkbUseCoreKbd, Mod2Mask, Mod2Mask);
  Tap(kp1);

  struct Want {
    Type type;
    KeyCode key;
    unsigned mods;  // of ShiftMask and Mod2Mask, those the event's state must hold
  };
  const std::vector<Want> want{
      {Type::KeyPress, a, 0},  // a
      {Type::KeyRelease, a, 0},
      {Type::KeyPress, shift, 0},  // Shift+a
      {Type::KeyPress, a, ShiftMask},
      {Type::KeyRelease, a, ShiftMask},
      {Type::KeyRelease, shift, ShiftMask},
      {Type::KeyPress, kp1, Mod2Mask},  // keypad 1 under NumLock
      {Type::KeyRelease, kp1, Mod2Mask},
  };
  const auto got = recorder_.Wait(want.size());
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("event " + std::to_string(i));
    EXPECT_EQ(got[i].type, want[i].type);
    EXPECT_EQ(got[i].detail, want[i].key);
    EXPECT_EQ(got[i].state & (ShiftMask | Mod2Mask), want[i].mods);
    EXPECT_EQ(got[i].keysym0, XkbKeycodeToKeysym(input_, want[i].key, 0, 0));
    EXPECT_EQ(got[i].keysym1, XkbKeycodeToKeysym(input_, want[i].key, 0, 1));
  }
  // Shift changes the state, not the keysyms: level 0 stays the plain letter.
  EXPECT_EQ(got[3].keysym0, static_cast<unsigned long>(XK_a));
  EXPECT_EQ(got[3].keysym1, static_cast<unsigned long>(XK_A));
  // With NumLock on, the keypad digit is level 1 of its key.
  EXPECT_EQ(got[6].keysym1, static_cast<unsigned long>(XK_KP_1));
  EXPECT_FALSE(recorder_.CalledOnTestThread());
  capture_.Stop();  // the count moves on after the sink returns
  EXPECT_EQ(capture_.EventCount(), want.size());
}

TEST_F(InputCaptureTest, PointerMotionAndButtonsArriveInOrderWithPositionAndState) {
  ASSERT_TRUE(StartCapture());
  MoveTo(100, 200);
  MoveTo(105, 197);
  const unsigned buttons[] = {1, 3, 4, 5};
  for (unsigned b : buttons) {
    Button(b, true);
    Button(b, false);
  }

  const auto got = recorder_.Wait(2 + 2 * std::size(buttons));
  ASSERT_EQ(got.size(), 2 + 2 * std::size(buttons));
  EXPECT_EQ(got[0].type, Type::Motion);
  EXPECT_EQ(got[0].rootX, 100);
  EXPECT_EQ(got[0].rootY, 200);
  EXPECT_EQ(got[1].type, Type::Motion);
  EXPECT_EQ(got[1].rootX, 105);
  EXPECT_EQ(got[1].rootY, 197);
  for (std::size_t i = 0; i < std::size(buttons); ++i) {
    const InputEvent& press = got[2 + 2 * i];
    const InputEvent& release = got[3 + 2 * i];
    SCOPED_TRACE("button " + std::to_string(buttons[i]));
    EXPECT_EQ(press.type, Type::ButtonPress);
    EXPECT_EQ(release.type, Type::ButtonRelease);
    EXPECT_EQ(press.detail, buttons[i]);
    EXPECT_EQ(release.detail, buttons[i]);
    EXPECT_EQ(press.rootX, 105);
    EXPECT_EQ(release.rootY, 197);
    // The state is the one before the event, so only the release holds the button.
    const unsigned held = Button1Mask << (buttons[i] - 1);
    EXPECT_EQ(press.state & held, 0u);
    EXPECT_EQ(release.state & held, held);
  }
}

// The server's time splits the events into those before the call and those after: what the test modes go by to
// tell the click that started a mode from the mode's own input.
TEST_F(InputCaptureTest, ServerTimeFallsBetweenTheEventsBeforeAndAfterIt) {
  EXPECT_EQ(capture_.ServerTime(), 0u) << "not running";
  ASSERT_TRUE(StartCapture());
  MoveTo(10, 10);
  Button(1, true);
  Button(1, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::uint32_t now = capture_.ServerTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  MoveTo(20, 20);
  const auto got = recorder_.Wait(4);
  ASSERT_EQ(got.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_LE(static_cast<std::int32_t>(got[i].time - now), 0) << "event " << i;
  EXPECT_GT(static_cast<std::int32_t>(got[3].time - now), 0);
  EXPECT_GE(static_cast<std::int32_t>(capture_.ServerTime() - got[3].time), 0) << "the clock goes on";
}

TEST_F(InputCaptureTest, KeysymsFollowAKeyboardRemap) {
  ASSERT_TRUE(StartCapture());
  const KeyCode a = Code(XK_a);
  KeySym remapped[] = {XK_b, XK_B};
  XChangeKeyboardMapping(input_, a, 2, remapped, 1);
  XSync(input_, False);
  Tap(a);

  const auto got = recorder_.Wait(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].detail, a);
  EXPECT_EQ(got[0].keysym0, static_cast<unsigned long>(XK_b));
  EXPECT_EQ(got[0].keysym1, static_cast<unsigned long>(XK_B));
}

TEST_F(InputCaptureTest, OtherClientsStillReceiveTheirInput) {
  Display* client = XOpenDisplay(server_->Name().c_str());
  ASSERT_NE(client, nullptr);
  const Window w = XCreateSimpleWindow(client, DefaultRootWindow(client), 0, 0, 400, 400, 0, 0, 0);
  XSelectInput(client, w, KeyPressMask | PointerMotionMask | StructureNotifyMask);
  XMapWindow(client, w);
  XEvent e;
  ASSERT_TRUE(ClientReceives(client, kXMapNotify, &e));
  XSetInputFocus(client, w, RevertToParent, CurrentTime);
  XSync(client, False);
  ASSERT_TRUE(StartCapture());

  const KeyCode a = Code(XK_a);
  Tap(a);
  MoveTo(50, 60);
  ASSERT_TRUE(ClientReceives(client, kXKeyPress, &e));
  EXPECT_EQ(e.xkey.keycode, a);
  ASSERT_TRUE(ClientReceives(client, kXMotionNotify, &e));
  EXPECT_EQ(e.xmotion.x_root, 50);
  EXPECT_EQ(e.xmotion.y_root, 60);
  EXPECT_EQ(recorder_.Wait(3).size(), 3u);
  XCloseDisplay(client);
}

TEST_F(InputCaptureTest, StopIsFinalAndCaptureStartsAgain) {
  std::atomic<bool> stopped{false};
  std::atomic<int> late{0};
  auto sink = recorder_.Sink();
  auto guarded = [&](const InputEvent& e) {
    if (stopped) ++late;
    sink(e);
  };
  std::string why;
  // Stops with nothing ever recorded: the thread must not wait for an event to notice.
  ASSERT_TRUE(capture_.Start(guarded, &why, server_->Name().c_str())) << why;
  EXPECT_TRUE(capture_.Running());
  capture_.Stop();
  EXPECT_FALSE(capture_.Running());
  capture_.Stop();

  // Stops while events keep coming from another connection.
  ASSERT_TRUE(capture_.Start(guarded, &why, server_->Name().c_str())) << why;
  std::atomic<bool> moving{true};
  std::thread mover([&, name = server_->Name()] {
    Display* d = XOpenDisplay(name.c_str());
    for (int i = 0; moving && d != nullptr; ++i) {
      XTestFakeMotionEvent(d, DefaultScreen(d), 10 + i % 100, 10, CurrentTime);
      XSync(d, False);
    }
    if (d != nullptr) XCloseDisplay(d);
  });
  recorder_.Wait(50);
  capture_.Stop();
  stopped = true;
  const auto atStop = capture_.EventCount();
  MoveTo(700, 700);
  moving = false;
  mover.join();
  EXPECT_EQ(late, 0);
  EXPECT_EQ(capture_.EventCount(), atStop);
  EXPECT_GE(atStop, 50u);

  stopped = false;
  ASSERT_TRUE(capture_.Start(guarded, &why, server_->Name().c_str())) << why;
  EXPECT_FALSE(capture_.Start(guarded, &why, server_->Name().c_str())) << "a second start while running";
  Tap(Code(XK_a));
  const auto got = recorder_.Wait(atStop + 2);
  ASSERT_EQ(got.size(), atStop + 2);
  EXPECT_EQ(got.back().type, Type::KeyRelease);
}

TEST_F(InputCaptureTest, SurvivesTheServerGoingAway) {
  ASSERT_TRUE(StartCapture());
  CloseInput();
  server_->Kill();
  const auto giveUp = std::chrono::steady_clock::now() + kEventWait;
  while (capture_.Running() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(capture_.Running());
  capture_.Stop();
}

TEST(InputCaptureStart, FailsWithAReasonAndLeavesNothingRunning) {
  if (!Xvfb::Available()) GTEST_SKIP() << "no Xvfb on PATH (scripts/deps.sh installs it)";
  Xvfb recordless({"-extension", "RECORD"});
  ASSERT_FALSE(recordless.Name().empty()) << "Xvfb did not start";
  struct Case {
    const char* what;
    std::string display;
    const char* reason;
  };
  const Case cases[] = {
      {"a server without RECORD", recordless.Name(), "the X server has no RECORD extension"},
      {"a display name that names nothing", "tw-no-such-display", "no X display"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputCapture capture;
    int calls = 0;
    std::string why;
    EXPECT_FALSE(capture.Start([&](const InputEvent&) { ++calls; }, &why, c.display.c_str()));
    EXPECT_EQ(why, c.reason);
    EXPECT_FALSE(capture.Running());
    capture.Stop();
    capture.Stop();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(capture.EventCount(), 0u);
  }
}

}  // namespace
}  // namespace tw::platform
