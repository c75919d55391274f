// A keyboard of the test's own in a wlroots compositor (sway), through the
// virtual-keyboard protocol, with a whole PC keyboard's US keymap. wtype
// gives each key it types a keymap entry of one level, so it cannot make a
// key whose meaning depends on NumLock, nor lock NumLock at all.
#pragma once

#include <cstdint>

struct wl_display;
struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace tw::e2e {

class VirtualKeyboard {
 public:
  VirtualKeyboard();  // on $WAYLAND_DISPLAY
  ~VirtualKeyboard();
  VirtualKeyboard(const VirtualKeyboard&) = delete;
  VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;
  bool Ok() const { return keyboard_ != nullptr; }
  // `key`: a Linux input code (KEY_KP7 is 71), handed to the compositor
  // before the call returns, with the modifiers it changed: a tap of
  // KEY_NUMLOCK turns NumLock on or off as a person's would.
  void Key(std::uint32_t key, bool down);
  void Tap(std::uint32_t key);

 private:
  wl_display* display_ = nullptr;
  zwp_virtual_keyboard_manager_v1* manager_ = nullptr;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
  wl_seat* seat_ = nullptr;
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;  // what the keys pressed so far made of the modifiers
};

}  // namespace tw::e2e
