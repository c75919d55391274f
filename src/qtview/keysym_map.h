#pragma once

#include <cstdint>
#include <span>

namespace tw::qt {

// The virtual-key code of a key whose level-0 keysym is `sym0` and level-1 keysym is `sym1`; `numLock` is the
// NumLock state of the event (Mod2Mask). Keypad keys give VK_NUMPAD0..9 / VK_DECIMAL when NumLock is on (the level-1
// keysym is then the digit), and the navigation VK (VK_HOME, VK_END, VK_INSERT, VK_DELETE, arrows, Page Up/Down,
// VK_CLEAR 0x0C for KP_Begin) when it is off. 0 for a key it does not know.
std::uint16_t VirtualKeyOf(unsigned long sym0, unsigned long sym1, bool numLock);

struct KeysymRow {
  unsigned long keysym;
  std::uint16_t vk;
};

// The data table, one row per keysym.
std::span<const KeysymRow> KeysymTable();

}  // namespace tw::qt
