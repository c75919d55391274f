// The keysyms a key code carries at levels 0 and 1 of the first group, on
// the keyboard the session gives Qt. X Record's events are looked up the
// same way, so a key means the same to the hooks whichever way it came in:
// with Shift held, "1" is still the key 1, and Shift goes as its own key.
#pragma once

#include <cstdint>
#include <memory>

namespace tw::qt {

struct KeyLevels {
  unsigned long sym0 = 0, sym1 = 0;  // 0: none
};

class KeyLevelTable {
 public:
  virtual ~KeyLevelTable() = default;
  // `keycode`: the XKB key code (QKeyEvent::nativeScanCode() under both
  // X11 and Wayland).
  virtual KeyLevels Of(std::uint32_t keycode) = 0;
};

// The X server's keymap, on Qt's own connection (a `Display*`).
std::unique_ptr<KeyLevelTable> X11KeyLevels(void* display);
// The keymap the Wayland compositor sends its clients; nullptr when there is
// no compositor to ask. Until the seat has a keyboard, no key has levels.
std::unique_ptr<KeyLevelTable> WaylandKeyLevels();

}  // namespace tw::qt
