#pragma once

// A US pc105 keyboard as the X server's evdev keymap presents it: keycode, key name, the keysyms of levels 0 and 1
// of group 0, and the virtual-key code the key must give. Written out by hand from the keyboard, not from the
// keysym table, so the two can disagree.

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <cstdint>

namespace tw::hid::us {

// Keys whose code does not depend on NumLock. `sends`: the key map gives the key a non-zero value.
struct Key {
  int keycode;
  const char* name;
  unsigned long sym0, sym1;
  std::uint16_t vk;
  bool sends;
};

inline constexpr Key kKeys[] = {
    {9, "ESC", XK_Escape, XK_Escape, 0x1B, true},
    {10, "AE01", XK_1, XK_exclam, 0x31, true},
    {11, "AE02", XK_2, XK_at, 0x32, true},
    {12, "AE03", XK_3, XK_numbersign, 0x33, true},
    {13, "AE04", XK_4, XK_dollar, 0x34, true},
    {14, "AE05", XK_5, XK_percent, 0x35, true},
    {15, "AE06", XK_6, XK_asciicircum, 0x36, true},
    {16, "AE07", XK_7, XK_ampersand, 0x37, true},
    {17, "AE08", XK_8, XK_asterisk, 0x38, true},
    {18, "AE09", XK_9, XK_parenleft, 0x39, true},
    {19, "AE10", XK_0, XK_parenright, 0x30, true},
    {20, "AE11", XK_minus, XK_underscore, 0xBD, true},
    {21, "AE12", XK_equal, XK_plus, 0xBB, true},
    {22, "BKSP", XK_BackSpace, XK_BackSpace, 0x08, true},
    {23, "TAB", XK_Tab, XK_ISO_Left_Tab, 0x09, true},
    {24, "AD01", XK_q, XK_Q, 0x51, true},
    {25, "AD02", XK_w, XK_W, 0x57, true},
    {26, "AD03", XK_e, XK_E, 0x45, true},
    {27, "AD04", XK_r, XK_R, 0x52, true},
    {28, "AD05", XK_t, XK_T, 0x54, true},
    {29, "AD06", XK_y, XK_Y, 0x59, true},
    {30, "AD07", XK_u, XK_U, 0x55, true},
    {31, "AD08", XK_i, XK_I, 0x49, true},
    {32, "AD09", XK_o, XK_O, 0x4F, true},
    {33, "AD10", XK_p, XK_P, 0x50, true},
    {34, "AD11", XK_bracketleft, XK_braceleft, 0xDB, true},
    {35, "AD12", XK_bracketright, XK_braceright, 0xDD, true},
    {36, "RTRN", XK_Return, XK_Return, 0x0D, true},
    {37, "LCTL", XK_Control_L, XK_Control_L, 0xA2, true},
    {38, "AC01", XK_a, XK_A, 0x41, true},
    {39, "AC02", XK_s, XK_S, 0x53, true},
    {40, "AC03", XK_d, XK_D, 0x44, true},
    {41, "AC04", XK_f, XK_F, 0x46, true},
    {42, "AC05", XK_g, XK_G, 0x47, true},
    {43, "AC06", XK_h, XK_H, 0x48, true},
    {44, "AC07", XK_j, XK_J, 0x4A, true},
    {45, "AC08", XK_k, XK_K, 0x4B, true},
    {46, "AC09", XK_l, XK_L, 0x4C, true},
    {47, "AC10", XK_semicolon, XK_colon, 0xBA, true},
    {48, "AC11", XK_apostrophe, XK_quotedbl, 0xDE, true},
    {49, "TLDE", XK_grave, XK_asciitilde, 0xC0, true},
    {50, "LFSH", XK_Shift_L, XK_Shift_L, 0xA0, true},
    {51, "BKSL", XK_backslash, XK_bar, 0xDC, true},
    {52, "AB01", XK_z, XK_Z, 0x5A, true},
    {53, "AB02", XK_x, XK_X, 0x58, true},
    {54, "AB03", XK_c, XK_C, 0x43, true},
    {55, "AB04", XK_v, XK_V, 0x56, true},
    {56, "AB05", XK_b, XK_B, 0x42, true},
    {57, "AB06", XK_n, XK_N, 0x4E, true},
    {58, "AB07", XK_m, XK_M, 0x4D, true},
    {59, "AB08", XK_comma, XK_less, 0xBC, true},
    {60, "AB09", XK_period, XK_greater, 0xBE, true},
    {61, "AB10", XK_slash, XK_question, 0xBF, true},
    {62, "RTSH", XK_Shift_R, XK_Shift_R, 0xA1, true},
    {64, "LALT", XK_Alt_L, XK_Meta_L, 0xA4, true},
    {65, "SPCE", XK_space, XK_space, 0x20, true},
    {66, "CAPS", XK_Caps_Lock, XK_Caps_Lock, 0x14, true},
    {67, "FK01", XK_F1, XK_F1, 0x70, true},
    {68, "FK02", XK_F2, XK_F2, 0x71, true},
    {69, "FK03", XK_F3, XK_F3, 0x72, true},
    {70, "FK04", XK_F4, XK_F4, 0x73, true},
    {71, "FK05", XK_F5, XK_F5, 0x74, true},
    {72, "FK06", XK_F6, XK_F6, 0x75, true},
    {73, "FK07", XK_F7, XK_F7, 0x76, true},
    {74, "FK08", XK_F8, XK_F8, 0x77, true},
    {75, "FK09", XK_F9, XK_F9, 0x78, true},
    {76, "FK10", XK_F10, XK_F10, 0x79, true},
    {77, "NMLK", XK_Num_Lock, XK_Num_Lock, 0x90, true},
    {78, "SCLK", XK_Scroll_Lock, XK_Scroll_Lock, 0x91, true},
    {94, "LSGT", XK_less, XK_greater, 0xE2, true},
    {95, "FK11", XK_F11, XK_F11, 0x7A, true},
    {96, "FK12", XK_F12, XK_F12, 0x7B, true},
    {105, "RCTL", XK_Control_R, XK_Control_R, 0xA3, true},
    {107, "PRSC", XK_Print, XK_Sys_Req, 0x2C, true},
    {108, "RALT", XK_Alt_R, XK_Meta_R, 0xA5, true},
    {110, "HOME", XK_Home, XK_Home, 0x24, true},
    {111, "UP", XK_Up, XK_Up, 0x26, true},
    {112, "PGUP", XK_Prior, XK_Prior, 0x21, true},
    {113, "LEFT", XK_Left, XK_Left, 0x25, true},
    {114, "RGHT", XK_Right, XK_Right, 0x27, true},
    {115, "END", XK_End, XK_End, 0x23, true},
    {116, "DOWN", XK_Down, XK_Down, 0x28, true},
    {117, "PGDN", XK_Next, XK_Next, 0x22, true},
    {118, "INS", XK_Insert, XK_Insert, 0x2D, true},
    {119, "DELE", XK_Delete, XK_Delete, 0x2E, true},
    {127, "PAUS", XK_Pause, XK_Break, 0x13, false},
    {133, "LWIN", XK_Super_L, XK_Super_L, 0x5B, true},
    {134, "RWIN", XK_Super_R, XK_Super_R, 0x5C, true},
    {135, "COMP", XK_Menu, XK_Menu, 0x5D, true},
    // Media and browser keys.
    {121, "MUTE", XF86XK_AudioMute, XF86XK_AudioMute, 0xAD, true},
    {122, "VOL-", XF86XK_AudioLowerVolume, XF86XK_AudioLowerVolume, 0xAE, true},
    {123, "VOL+", XF86XK_AudioRaiseVolume, XF86XK_AudioRaiseVolume, 0xAF, true},
    {136, "STOP", XK_Cancel, XK_Cancel, 0xA9, true},
    {148, "I148", XF86XK_Calculator, XF86XK_Calculator, 0xB7, false},
    {156, "I156", XF86XK_Launch1, XF86XK_Launch1, 0xB7, false},
    {163, "I163", XF86XK_Mail, XF86XK_Mail, 0xB4, true},
    {164, "I164", XF86XK_Favorites, XF86XK_Favorites, 0xAB, false},
    {165, "I165", XF86XK_MyComputer, XF86XK_MyComputer, 0xB6, false},
    {166, "I166", XF86XK_Back, XF86XK_Back, 0xA6, true},
    {167, "I167", XF86XK_Forward, XF86XK_Forward, 0xA7, true},
    {171, "I171", XF86XK_AudioNext, XF86XK_AudioNext, 0xB0, true},
    {172, "I172", XF86XK_AudioPlay, XF86XK_AudioPause, 0xB3, true},
    {173, "I173", XF86XK_AudioPrev, XF86XK_AudioPrev, 0xB1, true},
    {174, "I174", XF86XK_AudioStop, XF86XK_Eject, 0xB2, true},
    {179, "I179", XF86XK_Tools, XF86XK_Tools, 0xB5, false},
    {180, "I180", XF86XK_HomePage, XF86XK_HomePage, 0xAC, true},
    {181, "I181", XF86XK_Reload, XF86XK_Reload, 0xA8, false},
    {225, "I225", XF86XK_Search, XF86XK_Search, 0xAA, true},
    {234, "I234", XF86XK_AudioMedia, XF86XK_AudioMedia, 0xB5, false},
    // Keys the table does not know.
    {124, "POWR", XF86XK_PowerOff, XF86XK_PowerOff, 0, false},
    {125, "KPEQ", XK_KP_Equal, XK_KP_Equal, 0, false},
    {150, "I150", XF86XK_Sleep, XF86XK_Sleep, 0, false},
};

// Keypad keys: the code with NumLock off and on.
struct KeypadKey {
  int keycode;
  const char* name;
  unsigned long sym0, sym1;
  std::uint16_t vkOff, vkOn;
};

inline constexpr KeypadKey kKeypad[] = {
    {63, "KPMU", XK_KP_Multiply, XK_KP_Multiply, 0x6A, 0x6A},
    {79, "KP7", XK_KP_Home, XK_KP_7, 0x24, 0x67},
    {80, "KP8", XK_KP_Up, XK_KP_8, 0x26, 0x68},
    {81, "KP9", XK_KP_Prior, XK_KP_9, 0x21, 0x69},
    {82, "KPSU", XK_KP_Subtract, XK_KP_Subtract, 0x6D, 0x6D},
    {83, "KP4", XK_KP_Left, XK_KP_4, 0x25, 0x64},
    {84, "KP5", XK_KP_Begin, XK_KP_5, 0x0C, 0x65},
    {85, "KP6", XK_KP_Right, XK_KP_6, 0x27, 0x66},
    {86, "KPAD", XK_KP_Add, XK_KP_Add, 0x6B, 0x6B},
    {87, "KP1", XK_KP_End, XK_KP_1, 0x23, 0x61},
    {88, "KP2", XK_KP_Down, XK_KP_2, 0x28, 0x62},
    {89, "KP3", XK_KP_Next, XK_KP_3, 0x22, 0x63},
    {90, "KP0", XK_KP_Insert, XK_KP_0, 0x2D, 0x60},
    {91, "KPDL", XK_KP_Delete, XK_KP_Decimal, 0x2E, 0x6E},
    {104, "KPEN", XK_KP_Enter, XK_KP_Enter, 0x0D, 0x0D},
    {106, "KPDV", XK_KP_Divide, XK_KP_Divide, 0x6F, 0x6F},
};

}  // namespace tw::hid::us
