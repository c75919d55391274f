#include "qtview/keysym_map.h"

#include <X11/X.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <iterator>

namespace tw::qt {
namespace {

// Both cases of a letter give the same code: the code names the key, and Shift travels as a modifier of its own.
constexpr KeysymRow kKeysyms[] = {
    {XK_a, 0x41}, {XK_b, 0x42}, {XK_c, 0x43}, {XK_d, 0x44}, {XK_e, 0x45}, {XK_f, 0x46}, {XK_g, 0x47},
    {XK_h, 0x48}, {XK_i, 0x49}, {XK_j, 0x4A}, {XK_k, 0x4B}, {XK_l, 0x4C}, {XK_m, 0x4D}, {XK_n, 0x4E},
    {XK_o, 0x4F}, {XK_p, 0x50}, {XK_q, 0x51}, {XK_r, 0x52}, {XK_s, 0x53}, {XK_t, 0x54}, {XK_u, 0x55},
    {XK_v, 0x56}, {XK_w, 0x57}, {XK_x, 0x58}, {XK_y, 0x59}, {XK_z, 0x5A},
    {XK_A, 0x41}, {XK_B, 0x42}, {XK_C, 0x43}, {XK_D, 0x44}, {XK_E, 0x45}, {XK_F, 0x46}, {XK_G, 0x47},
    {XK_H, 0x48}, {XK_I, 0x49}, {XK_J, 0x4A}, {XK_K, 0x4B}, {XK_L, 0x4C}, {XK_M, 0x4D}, {XK_N, 0x4E},
    {XK_O, 0x4F}, {XK_P, 0x50}, {XK_Q, 0x51}, {XK_R, 0x52}, {XK_S, 0x53}, {XK_T, 0x54}, {XK_U, 0x55},
    {XK_V, 0x56}, {XK_W, 0x57}, {XK_X, 0x58}, {XK_Y, 0x59}, {XK_Z, 0x5A},
    {XK_0, 0x30}, {XK_1, 0x31}, {XK_2, 0x32}, {XK_3, 0x33}, {XK_4, 0x34},
    {XK_5, 0x35}, {XK_6, 0x36}, {XK_7, 0x37}, {XK_8, 0x38}, {XK_9, 0x39},
    {XK_F1, 0x70}, {XK_F2, 0x71}, {XK_F3, 0x72}, {XK_F4, 0x73}, {XK_F5, 0x74}, {XK_F6, 0x75},
    {XK_F7, 0x76}, {XK_F8, 0x77}, {XK_F9, 0x78}, {XK_F10, 0x79}, {XK_F11, 0x7A}, {XK_F12, 0x7B},
    {XK_F13, 0x7C}, {XK_F14, 0x7D}, {XK_F15, 0x7E}, {XK_F16, 0x7F}, {XK_F17, 0x80}, {XK_F18, 0x81},
    {XK_F19, 0x82}, {XK_F20, 0x83}, {XK_F21, 0x84}, {XK_F22, 0x85}, {XK_F23, 0x86}, {XK_F24, 0x87},
    // Keypad, NumLock on: the digits come from level 1.
    {XK_KP_0, 0x60}, {XK_KP_1, 0x61}, {XK_KP_2, 0x62}, {XK_KP_3, 0x63}, {XK_KP_4, 0x64},
    {XK_KP_5, 0x65}, {XK_KP_6, 0x66}, {XK_KP_7, 0x67}, {XK_KP_8, 0x68}, {XK_KP_9, 0x69},
    {XK_KP_Multiply, 0x6A}, {XK_KP_Add, 0x6B}, {XK_KP_Separator, 0x6C}, {XK_KP_Subtract, 0x6D},
    {XK_KP_Decimal, 0x6E}, {XK_KP_Divide, 0x6F}, {XK_KP_Enter, 0x0D},
    // Keypad, NumLock off: the keys act as the navigation cluster.
    {XK_KP_Prior, 0x21}, {XK_KP_Next, 0x22}, {XK_KP_End, 0x23}, {XK_KP_Home, 0x24}, {XK_KP_Left, 0x25},
    {XK_KP_Up, 0x26}, {XK_KP_Right, 0x27}, {XK_KP_Down, 0x28}, {XK_KP_Insert, 0x2D}, {XK_KP_Delete, 0x2E},
    {XK_KP_Begin, 0x0C},
    {XK_BackSpace, 0x08},
    {XK_Tab, 0x09},
    {XK_ISO_Left_Tab, 0x09},  // what Shift+Tab gives on most layouts
    {XK_Return, 0x0D},
    {XK_Pause, 0x13},
    {XK_Caps_Lock, 0x14},
    {XK_Escape, 0x1B},
    {XK_space, 0x20},
    {XK_Prior, 0x21},
    {XK_Next, 0x22},
    {XK_End, 0x23},
    {XK_Home, 0x24},
    {XK_Left, 0x25},
    {XK_Up, 0x26},
    {XK_Right, 0x27},
    {XK_Down, 0x28},
    {XK_Print, 0x2C},
    {XK_Insert, 0x2D},
    {XK_Delete, 0x2E},
    {XK_Num_Lock, 0x90},
    {XK_Scroll_Lock, 0x91},
    {XK_Shift_L, 0xA0},
    {XK_Shift_R, 0xA1},
    {XK_Control_L, 0xA2},
    {XK_Control_R, 0xA3},
    {XK_Alt_L, 0xA4},
    {XK_Alt_R, 0xA5},
    {XK_ISO_Level3_Shift, 0xA5},  // AltGr on layouts that have one
    {XK_Super_L, 0x5B},
    {XK_Super_R, 0x5C},
    {XK_Menu, 0x5D},
    // The US OEM keys; other layouts put other symbols on these keys and then get 0.
    {XK_semicolon, 0xBA},
    {XK_equal, 0xBB},
    {XK_comma, 0xBC},
    {XK_minus, 0xBD},
    {XK_period, 0xBE},
    {XK_slash, 0xBF},
    {XK_grave, 0xC0},
    {XK_bracketleft, 0xDB},
    {XK_backslash, 0xDC},
    {XK_bracketright, 0xDD},
    {XK_apostrophe, 0xDE},
    {XK_less, 0xE2},  // the ISO key next to left Shift
    // Media and browser keys.
    {XF86XK_AudioRaiseVolume, 0xAF},
    {XF86XK_AudioLowerVolume, 0xAE},
    {XF86XK_AudioMute, 0xAD},
    {XF86XK_AudioPlay, 0xB3},
    {XF86XK_AudioPause, 0xB3},
    {XF86XK_AudioNext, 0xB0},
    {XF86XK_AudioPrev, 0xB1},
    {XF86XK_AudioStop, 0xB2},
    {XF86XK_HomePage, 0xAC},
    {XF86XK_Mail, 0xB4},
    {XF86XK_Back, 0xA6},
    {XF86XK_Forward, 0xA7},
    {XF86XK_Refresh, 0xA8},
    {XF86XK_Reload, 0xA8},  // the evdev keymap gives the Refresh key this keysym, not XF86Refresh
    {XF86XK_Stop, 0xA9},
    {XK_Cancel, 0xA9},  // the evdev keymap gives the browser Stop key this keysym, not XF86Stop
    {XF86XK_Search, 0xAA},
    {XF86XK_Favorites, 0xAB},
    {XF86XK_Tools, 0xB5},
    {XF86XK_AudioMedia, 0xB5},
    {XF86XK_Launch0, 0xB6},
    {XF86XK_MyComputer, 0xB6},
    {XF86XK_Launch1, 0xB7},
    {XF86XK_Calculator, 0xB7},
};
static_assert(std::size(kKeysyms) == 181);

constexpr bool IsKeypad(unsigned long sym) { return sym >= XK_KP_Space && sym <= XK_KP_Equal; }

// With NumLock on, X reports the digit at level 1 of a keypad key; level 0 is the navigation keysym.
constexpr bool IsKeypadNumber(unsigned long sym) { return (sym >= XK_KP_0 && sym <= XK_KP_9) || sym == XK_KP_Decimal; }

std::uint16_t Find(unsigned long sym) {
  for (const KeysymRow& row : kKeysyms) {
    if (row.keysym == sym) return row.vk;
  }
  return 0;
}

}  // namespace

std::span<const KeysymRow> KeysymTable() { return kKeysyms; }

std::uint16_t VirtualKeyOf(unsigned long sym0, unsigned long sym1, bool numLock) {
  if (sym0 == NoSymbol) return Find(sym1);
  if (IsKeypad(sym0) && numLock && IsKeypadNumber(sym1)) return Find(sym1);
  return Find(sym0);
}

}  // namespace tw::qt
