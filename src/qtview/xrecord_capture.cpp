// The desktop's input through X Record, for Qt's X11 platform.
#include "qtview/keysym_map.h"
#include "qtview/desktop_capture.h"
#include "platform/input_capture.h"

namespace tw::qt {

namespace {

constexpr unsigned kNumLockMask = 1u << 4;  // Mod2Mask
constexpr int kWheelNotch = 120;

ui::MouseHookEvent At(ui::MouseMessage m, const platform::InputEvent& e, int wheel = 0) {
  return {m, e.rootX, e.rootY, wheel, e.time};
}

HookEvents FromX11(const platform::InputEvent& e) {
  using T = platform::InputEvent::Type;
  using M = ui::MouseMessage;
  HookEvents out;
  switch (e.type) {
    case T::KeyPress:
    case T::KeyRelease:
      out.key = ui::KeyHookEvent{e.type == T::KeyPress,
                                 VirtualKeyOf(e.keysym0, e.keysym1, (e.state & kNumLockMask) != 0), e.time};
      break;
    case T::Motion:
      out.mouse = At(M::Move, e);
      break;
    case T::ButtonPress:
    case T::ButtonRelease: {
      const bool down = e.type == T::ButtonPress;
      switch (e.detail) {
        case 1: out.mouse = At(down ? M::LeftDown : M::LeftUp, e); break;
        case 2: out.mouse = At(down ? M::MiddleDown : M::MiddleUp, e); break;
        case 3: out.mouse = At(down ? M::RightDown : M::RightUp, e); break;
        // X reports a wheel notch as a press and a release of buttons 4 and
        // 5; the notch is the press.
        case 4:
          if (down) out.mouse = At(M::Wheel, e, kWheelNotch);
          break;
        case 5:
          if (down) out.mouse = At(M::Wheel, e, -kWheelNotch);
          break;
        default: out.mouse = At(M::Other, e); break;  // horizontal wheel, side buttons
      }
      break;
    }
  }
  return out;
}

class XRecordCapture : public DesktopCapture {
 public:
  explicit XRecordCapture(const char* display) {
    if (display) display_ = display;
  }
  bool Start(Sink sink, std::string* why) override {
    return capture_.Start([sink = std::move(sink)](const platform::InputEvent& e) { sink(FromX11(e)); }, why,
                          display_.empty() ? nullptr : display_.c_str());
  }
  void Stop() override { capture_.Stop(); }
  // Xwayland passes on only what the compositor gives its own windows.
  ui::HookReach Reach() const override {
    return InWaylandSession() ? ui::HookReach::X11Windows : ui::HookReach::Desktop;
  }
  // Qt's windows are X11 windows on the same server, and the server records
  // the devices' events whichever window they go to.
  bool SeesOwnWindows() const override { return true; }
  std::uint32_t Now() override { return capture_.ServerTime(); }
  std::uint64_t EventCount() const override { return capture_.EventCount(); }

 private:
  std::string display_;
  platform::InputCapture capture_;
};

}  // namespace

std::unique_ptr<DesktopCapture> MakeXRecordCapture(const char* display) {
  return std::make_unique<XRecordCapture>(display);
}

}  // namespace tw::qt
