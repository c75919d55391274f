// The desktop's input through WH_KEYBOARD_LL and WH_MOUSE_LL. The system
// calls the procedures on the thread that set the hooks, from its message
// loop: set on the GUI thread, they need no thread of their own. Each
// procedure only hands the event on and always calls the next hook, so no
// event is ever eaten, and returns at once: Windows drops a low-level hook
// that keeps the input waiting.
#include <windows.h>

#include <atomic>

#include "platform/open_failure.h"
#include "qtview/desktop_capture.h"

namespace tw::qt {
namespace {

class HookCapture;
// A hook procedure is told nothing of whose it is: one capture at a time.
HookCapture* g_active = nullptr;

ui::MouseHookEvent MouseEventOf(WPARAM message, const MSLLHOOKSTRUCT& m) {
  using M = ui::MouseMessage;
  M kind = M::Other;  // horizontal wheel, side buttons
  int wheel = 0;
  switch (message) {
    case WM_MOUSEMOVE: kind = M::Move; break;
    case WM_LBUTTONDOWN: kind = M::LeftDown; break;
    case WM_LBUTTONUP: kind = M::LeftUp; break;
    case WM_RBUTTONDOWN: kind = M::RightDown; break;
    case WM_RBUTTONUP: kind = M::RightUp; break;
    case WM_MBUTTONDOWN: kind = M::MiddleDown; break;
    case WM_MBUTTONUP: kind = M::MiddleUp; break;
    case WM_MOUSEWHEEL:
      kind = M::Wheel;
      wheel = static_cast<short>(HIWORD(m.mouseData));
      break;
    default: break;
  }
  return {kind, int(m.pt.x), int(m.pt.y), wheel, std::uint32_t(m.time)};
}

class HookCapture final : public DesktopCapture {
 public:
  ~HookCapture() override { Stop(); }

  bool Start(Sink sink, std::string* why) override {
    if (g_active) {
      if (why) *why = "the low-level hooks are already set";
      return false;
    }
    sink_ = std::move(sink);
    const HMODULE self = ::GetModuleHandleA(nullptr);
    keyboard_ = ::SetWindowsHookExA(WH_KEYBOARD_LL, OnKey, self, 0);
    mouse_ = keyboard_ ? ::SetWindowsHookExA(WH_MOUSE_LL, OnMouse, self, 0) : nullptr;
    if (!mouse_) {
      const std::string error = platform::ErrorText(int(::GetLastError()));
      Stop();
      if (why) *why = "Windows refused the low-level hooks (" + error + ")";
      return false;
    }
    g_active = this;
    return true;
  }

  void Stop() override {
    if (keyboard_) ::UnhookWindowsHookEx(keyboard_);
    if (mouse_) ::UnhookWindowsHookEx(mouse_);
    keyboard_ = mouse_ = nullptr;
    if (g_active == this) g_active = nullptr;
  }

  ui::HookReach Reach() const override { return ui::HookReach::Desktop; }
  // The program's own windows get their input from the same queue.
  bool SeesOwnWindows() const override { return true; }
  // The clock the hook structures' time stamps are on.
  std::uint32_t Now() override { return ::GetTickCount(); }
  std::uint64_t EventCount() const override { return count_.load(); }

 private:
  static LRESULT CALLBACK OnKey(int code, WPARAM message, LPARAM data) {
    if (code == HC_ACTION && g_active) {
      const auto& k = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
      const bool press = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
      g_active->Hand({.key = ui::KeyHookEvent{press, std::uint32_t(k.vkCode), std::uint32_t(k.time)}});
    }
    return ::CallNextHookEx(nullptr, code, message, data);
  }

  static LRESULT CALLBACK OnMouse(int code, WPARAM message, LPARAM data) {
    if (code == HC_ACTION && g_active) {
      g_active->Hand({.mouse = MouseEventOf(message, *reinterpret_cast<const MSLLHOOKSTRUCT*>(data))});
    }
    return ::CallNextHookEx(nullptr, code, message, data);
  }

  void Hand(const HookEvents& e) {
    ++count_;
    sink_(e);
  }

  Sink sink_;
  HHOOK keyboard_ = nullptr;
  HHOOK mouse_ = nullptr;
  std::atomic<std::uint64_t> count_{0};
};

}  // namespace

std::unique_ptr<DesktopCapture> MakeHookCapture(const char*) { return std::make_unique<HookCapture>(); }

}  // namespace tw::qt
