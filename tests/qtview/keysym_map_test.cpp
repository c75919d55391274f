#include "qtview/keysym_map.h"

#include "hid/key_map.h"
#include "us_keyboard.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>

namespace tw::qt {
using namespace tw::hid;
namespace {

constexpr unsigned long NoSymbol = 0;  // as X.h has it; X.h itself defines None, which breaks gtest

struct Case {
  unsigned long sym0, sym1;
  std::uint16_t vk;
};

// Keysyms the US keyboard below does not produce, and the ways a pair can deviate from level 0.
TEST(VirtualKeyOf, Keysyms) {
  const Case cases[] = {
      {XK_A, XK_A, 0x41},  // a layout whose level 0 is already upper case
      {XK_Z, 0, 0x5A},
      {XK_F13, XK_F13, 0x7C},
      {XK_F24, XK_F24, 0x87},
      {XK_KP_Separator, XK_KP_Separator, 0x6C},
      {XK_ISO_Level3_Shift, XK_ISO_Level3_Shift, 0xA5},
      {XK_ISO_Left_Tab, XK_ISO_Left_Tab, 0x09},
      {XF86XK_AudioPause, XF86XK_AudioPause, 0xB3},
      {XF86XK_Refresh, XF86XK_Refresh, 0xA8},
      {XF86XK_Stop, XF86XK_Stop, 0xA9},
      {XF86XK_Launch0, XF86XK_Launch0, 0xB6},
      {XK_a, XK_KP_1, 0x41},  // only a keypad key's level 1 can win
      {NoSymbol, XK_Alt_L, 0xA4},  // keys that exist only at level 1
      {NoSymbol, XK_KP_1, 0x61},
      // Unknown keys.
      {NoSymbol, NoSymbol, 0},
      {XK_eacute, XK_Eacute, 0},
      {XK_dead_acute, XK_dead_grave, 0},
      {XK_KP_Equal, XK_KP_Equal, 0},
      {XF86XK_PowerOff, XF86XK_PowerOff, 0},
      {XK_exclam, XK_1, 0},  // level 0 decides, even when level 1 is known
      {0x00FFFFFF, 0x00FFFFFF, 0},
  };
  for (const Case& c : cases) {
    for (bool numLock : {false, true}) {
      EXPECT_EQ(VirtualKeyOf(c.sym0, c.sym1, numLock), c.vk)
          << "sym0 0x" << std::hex << c.sym0 << " sym1 0x" << c.sym1 << " NumLock " << numLock;
    }
  }
}

TEST(VirtualKeyOf, NumLockPicksTheKeypadDigit) {
  EXPECT_EQ(VirtualKeyOf(XK_KP_End, XK_KP_1, true), 0x61);
  EXPECT_EQ(VirtualKeyOf(XK_KP_End, XK_KP_1, false), 0x23);
  // Keypad keys without a digit at level 1 keep their own code either way.
  EXPECT_EQ(VirtualKeyOf(XK_KP_Divide, XK_KP_Divide, true), 0x6F);
  EXPECT_EQ(VirtualKeyOf(XK_KP_Enter, XK_KP_Enter, true), 0x0D);
}

TEST(VirtualKeyOf, UsKeyboard) {
  for (const us::Key& key : us::kKeys) {
    for (bool numLock : {false, true}) {
      EXPECT_EQ(VirtualKeyOf(key.sym0, key.sym1, numLock), key.vk) << key.name << " NumLock " << numLock;
    }
  }
  for (const us::KeypadKey& key : us::kKeypad) {
    EXPECT_EQ(VirtualKeyOf(key.sym0, key.sym1, false), key.vkOff) << key.name << " NumLock off";
    EXPECT_EQ(VirtualKeyOf(key.sym0, key.sym1, true), key.vkOn) << key.name << " NumLock on";
  }
}

// What a US keyboard sends through both tables together.
TEST(VirtualKeyOf, UsKeysReachTheKeyMap) {
  for (const us::Key& key : us::kKeys) {
    EXPECT_EQ(LookupKeyMap(VirtualKeyOf(key.sym0, key.sym1, false)) != 0, key.sends) << key.name;
  }
  for (const us::KeypadKey& key : us::kKeypad) {
    EXPECT_NE(LookupKeyMap(VirtualKeyOf(key.sym0, key.sym1, true)), 0u) << key.name << " NumLock on";
    // KP5 without NumLock is VK_CLEAR, which the key map leaves silent.
    const bool sendsOff = key.sym0 != XK_KP_Begin;
    EXPECT_EQ(LookupKeyMap(VirtualKeyOf(key.sym0, key.sym1, false)) != 0, sendsOff) << key.name << " NumLock off";
  }
}

TEST(KeysymTable, OneRowPerKeysymAndEveryCodeHasAKeyMapRow) {
  std::set<unsigned long> seen;
  std::set<std::uint16_t> keyMapCodes;
  for (const KeyMapRow& row : KeyMap()) keyMapCodes.insert(row.vk);
  for (const KeysymRow& row : KeysymTable()) {
    EXPECT_TRUE(seen.insert(row.keysym).second) << "keysym 0x" << std::hex << row.keysym << " twice";
    EXPECT_NE(row.vk, 0) << "keysym 0x" << std::hex << row.keysym;
    // VK_LAUNCH_APP2 is the one code the key map has no row for (it has VK_LAUNCH_MEDIA_SELECT twice instead).
    if (row.vk != 0xB7) {
      EXPECT_TRUE(keyMapCodes.contains(row.vk)) << "vk 0x" << std::hex << row.vk;
    }
  }
}

// Every key the module can be sent has a keysym that reaches it; otherwise a row of the key map would be dead.
TEST(KeysymTable, EveryNonZeroKeyMapRowIsReachable) {
  for (const KeyMapRow& row : KeyMap()) {
    if (row.value == 0) continue;
    const bool reachable = std::ranges::any_of(KeysymTable(), [&](const KeysymRow& k) { return k.vk == row.vk; });
    EXPECT_TRUE(reachable) << "vk 0x" << std::hex << row.vk;
  }
}

}  // namespace
}  // namespace tw::qt
