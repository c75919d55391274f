// Desktop-wide keyboard and mouse hooks as the form sees them: every key and
// pointer event of the desktop, whichever window it goes to, reported on the
// GUI thread in order. A hook only watches; the event always goes on to its
// window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tw::ui {

struct KeyHookEvent {
  bool press;              // key down (auto-repeat included) or key up
  std::uint32_t vk;        // the key's virtual-key code; 0 for a key without one
  std::uint32_t time = 0;  // when it happened, on the hooks' clock (InputHooks::Now)
};

enum class MouseMessage {
  Move,
  LeftDown,
  LeftUp,
  RightDown,
  RightUp,
  MiddleDown,
  MiddleUp,
  Wheel,
  Other,  // extra buttons, horizontal wheel
};

struct MouseHookEvent {
  MouseMessage message;
  int x = 0, y = 0;    // pointer position on the screen
  int wheelDelta = 0;  // Wheel: +120 per notch away from the user, -120 toward
  std::uint32_t time = 0;  // when it happened, on the hooks' clock (InputHooks::Now)
};

// How much of the desktop's input the hooks see.
enum class HookReach {
  Desktop,     // every window's
  X11Windows,  // X11 windows' only: a Wayland session's own windows and its desktop are out of sight
  OwnWindows,  // only what reaches the program's own windows
};

using HookHandle = std::uintptr_t;  // 0: not installed

class InputHooks {
 public:
  virtual ~InputHooks() = default;
  virtual HookHandle InstallMouseHook(std::function<void(const MouseHookEvent&)> proc) = 0;
  virtual HookHandle InstallKeyboardHook(std::function<void(const KeyHookEvent&)> proc) = 0;
  virtual void Unhook(HookHandle handle) = 0;
  virtual HookReach Reach() const = 0;
  // Empty while the hooks see the whole desktop; otherwise why they see less.
  virtual std::string Limitation() const = 0;
  // The hooks' clock now, in milliseconds, wrapping at 2^32. Input that
  // happened before the call carries no later time, so an event that is
  // still on its way when the program acts on the input before it can be
  // told apart from input that came after.
  virtual std::uint32_t Now() = 0;
};

}  // namespace tw::ui
