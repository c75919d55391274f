#include "hid/key_map.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>

namespace tw::hid {
namespace {

struct Range {
  const char* what;
  std::uint16_t firstVk;
  int count;
  std::uint32_t firstUsage;
};

// Keys whose usages run in step with their codes.
TEST(KeyMap, RuleRowsFollowTheirRules) {
  const Range ranges[] = {
      {"letters A-Z", 0x41, 26, 0x04},
      {"digits 1-9", 0x31, 9, 0x1E},
      {"F1-F12", 0x70, 12, 0x3A},
      {"keypad 1-9", 0x61, 9, 0x59},
  };
  for (const Range& r : ranges) {
    for (int i = 0; i < r.count; ++i) {
      EXPECT_EQ(LookupKeyMap(r.firstVk + i), r.firstUsage + i) << r.what << ", vk 0x" << std::hex << r.firstVk + i;
    }
  }
  EXPECT_EQ(LookupKeyMap(0x30), 0x27u) << "digit 0 comes after 9";
  EXPECT_EQ(LookupKeyMap(0x60), 0x62u) << "keypad 0 comes after keypad 9";
}

TEST(KeyMap, OtherRows) {
  const KeyMapRow cases[] = {
      {0x08, 0x2A},      {0x09, 0x2B},      {0x0D, 0x28},      {0x14, 0x39},      {0x1B, 0x29},
      {0x20, 0x2C},      {0x21, 0x4B},      {0x22, 0x4E},      {0x23, 0x4D},      {0x24, 0x4A},
      {0x27, 0x4F},      {0x28, 0x51},      {0x2C, 0x46},      {0x2E, 0x4C},      {0x5D, 0x65},
      {0x6A, 0x55},      {0x6C, 0x64},      {0x6E, 0x63},      {0x6F, 0x54},      {0x90, 0x53},
      {0x91, 0x47},      {0xBA, 0x33},      {0xBB, 0x2E},      {0xC0, 0x35},      {0xDC, 0x31},
      {0xDE, 0x34},      {0xE2, 0x31},      {0xA2, 0x20001},   {0xA0, 0x20002},   {0xA5, 0x20040},
      {0x5B, 0x20080},   {0x5C, 0x20008},   {0xAF, 0x10001},   {0xAD, 0x10040},   {0xB3, 0x10080},
      {0xB2, 0x10400},   {0xA6, 0x12000},   {0xAA, 0x18000},
  };
  for (const KeyMapRow& c : cases) EXPECT_EQ(LookupKeyMap(c.vk), c.value) << "vk 0x" << std::hex << c.vk;
}

struct Pinned {
  std::uint16_t vk;
  const char* vkName;
  std::uint32_t value;
  const char* usage;  // the HID usage tables' name for the usage (page 0x07), or the modifier's or consumer key's role
};

constexpr std::uint32_t Mod(std::uint32_t bit) { return kModifierKey | bit; }
constexpr std::uint32_t Cons(std::uint32_t bit) { return kConsumerKey | bit; }

// Every key the module is sent, written out from the HID usage tables (Keyboard/Keypad page) and the module's
// modifier byte and consumer word, not from the key map: a row sending its neighbour's usage shows up here. Where the
// module departs from the usage tables the row says so.
TEST(KeyMap, EveryKeyThatSendsIsPinnedToItsUsage) {
  const Pinned pinned[] = {
      {0x41, "VK_A", 0x04, "Keyboard a and A"},
      {0x42, "VK_B", 0x05, "Keyboard b and B"},
      {0x43, "VK_C", 0x06, "Keyboard c and C"},
      {0x44, "VK_D", 0x07, "Keyboard d and D"},
      {0x45, "VK_E", 0x08, "Keyboard e and E"},
      {0x46, "VK_F", 0x09, "Keyboard f and F"},
      {0x47, "VK_G", 0x0A, "Keyboard g and G"},
      {0x48, "VK_H", 0x0B, "Keyboard h and H"},
      {0x49, "VK_I", 0x0C, "Keyboard i and I"},
      {0x4A, "VK_J", 0x0D, "Keyboard j and J"},
      {0x4B, "VK_K", 0x0E, "Keyboard k and K"},
      {0x4C, "VK_L", 0x0F, "Keyboard l and L"},
      {0x4D, "VK_M", 0x10, "Keyboard m and M"},
      {0x4E, "VK_N", 0x11, "Keyboard n and N"},
      {0x4F, "VK_O", 0x12, "Keyboard o and O"},
      {0x50, "VK_P", 0x13, "Keyboard p and P"},
      {0x51, "VK_Q", 0x14, "Keyboard q and Q"},
      {0x52, "VK_R", 0x15, "Keyboard r and R"},
      {0x53, "VK_S", 0x16, "Keyboard s and S"},
      {0x54, "VK_T", 0x17, "Keyboard t and T"},
      {0x55, "VK_U", 0x18, "Keyboard u and U"},
      {0x56, "VK_V", 0x19, "Keyboard v and V"},
      {0x57, "VK_W", 0x1A, "Keyboard w and W"},
      {0x58, "VK_X", 0x1B, "Keyboard x and X"},
      {0x59, "VK_Y", 0x1C, "Keyboard y and Y"},
      {0x5A, "VK_Z", 0x1D, "Keyboard z and Z"},
      {0x31, "VK_1", 0x1E, "Keyboard 1 and !"},
      {0x32, "VK_2", 0x1F, "Keyboard 2 and @"},
      {0x33, "VK_3", 0x20, "Keyboard 3 and #"},
      {0x34, "VK_4", 0x21, "Keyboard 4 and $"},
      {0x35, "VK_5", 0x22, "Keyboard 5 and %"},
      {0x36, "VK_6", 0x23, "Keyboard 6 and ^"},
      {0x37, "VK_7", 0x24, "Keyboard 7 and &"},
      {0x38, "VK_8", 0x25, "Keyboard 8 and *"},
      {0x39, "VK_9", 0x26, "Keyboard 9 and ("},
      {0x30, "VK_0", 0x27, "Keyboard 0 and )"},
      {0x70, "VK_F1", 0x3A, "Keyboard F1"},
      {0x71, "VK_F2", 0x3B, "Keyboard F2"},
      {0x72, "VK_F3", 0x3C, "Keyboard F3"},
      {0x73, "VK_F4", 0x3D, "Keyboard F4"},
      {0x74, "VK_F5", 0x3E, "Keyboard F5"},
      {0x75, "VK_F6", 0x3F, "Keyboard F6"},
      {0x76, "VK_F7", 0x40, "Keyboard F7"},
      {0x77, "VK_F8", 0x41, "Keyboard F8"},
      {0x78, "VK_F9", 0x42, "Keyboard F9"},
      {0x79, "VK_F10", 0x43, "Keyboard F10"},
      {0x7A, "VK_F11", 0x44, "Keyboard F11"},
      {0x7B, "VK_F12", 0x45, "Keyboard F12"},
      {0x61, "VK_NUMPAD1", 0x59, "Keypad 1 and End"},
      {0x62, "VK_NUMPAD2", 0x5A, "Keypad 2 and Down Arrow"},
      {0x63, "VK_NUMPAD3", 0x5B, "Keypad 3 and PageDn"},
      {0x64, "VK_NUMPAD4", 0x5C, "Keypad 4 and Left Arrow"},
      {0x65, "VK_NUMPAD5", 0x5D, "Keypad 5"},
      {0x66, "VK_NUMPAD6", 0x5E, "Keypad 6 and Right Arrow"},
      {0x67, "VK_NUMPAD7", 0x5F, "Keypad 7 and Home"},
      {0x68, "VK_NUMPAD8", 0x60, "Keypad 8 and Up Arrow"},
      {0x69, "VK_NUMPAD9", 0x61, "Keypad 9 and PageUp"},
      {0x60, "VK_NUMPAD0", 0x62, "Keypad 0 and Insert"},
      {0x08, "VK_BACK", 0x2A, "Keyboard DELETE (Backspace)"},
      {0x09, "VK_TAB", 0x2B, "Keyboard Tab"},
      {0x0D, "VK_RETURN", 0x28, "Keyboard Return (ENTER)"},
      {0x14, "VK_CAPITAL", 0x39, "Keyboard Caps Lock"},
      {0x1B, "VK_ESCAPE", 0x29, "Keyboard ESCAPE"},
      {0x20, "VK_SPACE", 0x2C, "Keyboard Spacebar"},
      {0x21, "VK_PRIOR", 0x4B, "Keyboard PageUp"},
      {0x22, "VK_NEXT", 0x4E, "Keyboard PageDown"},
      {0x23, "VK_END", 0x4D, "Keyboard End"},
      {0x24, "VK_HOME", 0x4A, "Keyboard Home"},
      {0x25, "VK_LEFT", 0x50, "Keyboard LeftArrow"},
      {0x26, "VK_UP", 0x52, "Keyboard UpArrow"},
      {0x27, "VK_RIGHT", 0x4F, "Keyboard RightArrow"},
      {0x28, "VK_DOWN", 0x51, "Keyboard DownArrow"},
      {0x2C, "VK_SNAPSHOT", 0x46, "Keyboard PrintScreen"},
      {0x2D, "VK_INSERT", 0x49, "Keyboard Insert"},
      {0x2E, "VK_DELETE", 0x4C, "Keyboard Delete Forward"},
      {0x5D, "VK_APPS", 0x65, "Keyboard Application"},
      {0x6A, "VK_MULTIPLY", 0x55, "Keypad *"},
      {0x6B, "VK_ADD", 0x57, "Keypad +"},
      {0x6C, "VK_SEPARATOR", 0x64, "Keyboard Non-US \\ and | (the module's choice for the separator)"},
      {0x6D, "VK_SUBTRACT", 0x56, "Keypad -"},
      {0x6E, "VK_DECIMAL", 0x63, "Keypad . and Delete"},
      {0x6F, "VK_DIVIDE", 0x54, "Keypad /"},
      {0x90, "VK_NUMLOCK", 0x53, "Keypad Num Lock and Clear"},
      {0x91, "VK_SCROLL", 0x47, "Keyboard Scroll Lock"},
      {0xBA, "VK_OEM_1", 0x33, "Keyboard ; and :"},
      {0xBB, "VK_OEM_PLUS", 0x2E, "Keyboard = and +"},
      {0xBC, "VK_OEM_COMMA", 0x36, "Keyboard , and <"},
      {0xBD, "VK_OEM_MINUS", 0x2D, "Keyboard - and (underscore)"},
      {0xBE, "VK_OEM_PERIOD", 0x37, "Keyboard . and >"},
      {0xBF, "VK_OEM_2", 0x38, "Keyboard / and ?"},
      {0xC0, "VK_OEM_3", 0x35, "Keyboard Grave Accent and Tilde"},
      {0xDB, "VK_OEM_4", 0x2F, "Keyboard [ and {"},
      {0xDC, "VK_OEM_5", 0x31, "Keyboard \\ and |"},
      {0xDD, "VK_OEM_6", 0x30, "Keyboard ] and }"},
      {0xDE, "VK_OEM_7", 0x34, "Keyboard ' and \""},
      {0xE2, "VK_OEM_102", 0x31, "Keyboard \\ and | (as VK_OEM_5, the module's choice)"},
      {0xA2, "VK_LCONTROL", Mod(0x01), "LeftControl, boot bit 0"},
      {0xA0, "VK_LSHIFT", Mod(0x02), "LeftShift, boot bit 1"},
      {0xA4, "VK_LMENU", Mod(0x04), "LeftAlt, boot bit 2"},
      {0x5C, "VK_RWIN", Mod(0x08), "boot bit 3 is LeftGUI: the module's Windows keys are crossed"},
      {0xA3, "VK_RCONTROL", Mod(0x10), "RightControl, boot bit 4"},
      {0xA1, "VK_RSHIFT", Mod(0x20), "RightShift, boot bit 5"},
      {0xA5, "VK_RMENU", Mod(0x40), "RightAlt, boot bit 6"},
      {0x5B, "VK_LWIN", Mod(0x80), "boot bit 7 is RightGUI: crossed, as above"},
      {0xAF, "VK_VOLUME_UP", Cons(0x0001), "Volume Increment"},
      {0xAE, "VK_VOLUME_DOWN", Cons(0x0002), "Volume Decrement"},
      {0xAC, "VK_BROWSER_HOME", Cons(0x0004), "AC Home"},
      {0xB4, "VK_LAUNCH_MAIL", Cons(0x0008), "AL Email Reader"},
      {0xAD, "VK_VOLUME_MUTE", Cons(0x0040), "Mute"},
      {0xB3, "VK_MEDIA_PLAY_PAUSE", Cons(0x0080), "Play/Pause"},
      {0xB0, "VK_MEDIA_NEXT_TRACK", Cons(0x0100), "Scan Next Track"},
      {0xB1, "VK_MEDIA_PREV_TRACK", Cons(0x0200), "Scan Previous Track"},
      {0xB2, "VK_MEDIA_STOP", Cons(0x0400), "Stop"},
      {0xA7, "VK_BROWSER_FORWARD", Cons(0x1000), "AC Forward"},
      {0xA6, "VK_BROWSER_BACK", Cons(0x2000), "AC Back"},
      {0xA9, "VK_BROWSER_STOP", Cons(0x4000), "AC Stop"},
      {0xAA, "VK_BROWSER_SEARCH", Cons(0x8000), "AC Search"},
  };
  static_assert(std::size(pinned) == 117);
  std::map<std::uint16_t, const Pinned*> byVk;
  for (const Pinned& p : pinned) {
    EXPECT_TRUE(byVk.emplace(p.vk, &p).second) << p.vkName << " pinned twice";
    EXPECT_EQ(LookupKeyMap(p.vk), p.value) << p.vkName << " should send " << p.usage;
  }
  // And nothing sends that is not pinned above.
  for (const KeyMapRow& row : KeyMap()) {
    if (row.value != 0) {
      EXPECT_TRUE(byVk.contains(row.vk)) << "vk 0x" << std::hex << row.vk << " sends, unpinned";
    }
  }
}

// A zero row must exist and still give 0, the same as a code with no row at all.
TEST(KeyMap, ZeroRowsAndUnknownCodesGiveZero) {
  const std::uint16_t zeroRows[] = {0x0C, 0x10, 0x11, 0x12, 0x13, 0x29, 0x2A, 0x2B, 0x2F, 0x5F, 0x7C, 0x7D, 0x7E, 0x7F,
                                    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0xA8, 0xAB, 0xB5, 0xB5, 0xB6};
  static_assert(std::size(zeroRows) == 27);
  std::map<std::uint16_t, int> zeroCount;
  for (const KeyMapRow& row : KeyMap()) {
    if (row.value == 0) ++zeroCount[row.vk];
  }
  std::map<std::uint16_t, int> expected;
  for (std::uint16_t vk : zeroRows) {
    ++expected[vk];
    EXPECT_EQ(LookupKeyMap(vk), 0u) << "vk 0x" << std::hex << vk;
  }
  EXPECT_EQ(zeroCount, expected);
  EXPECT_EQ(KeyMap().size(), 144u);

  for (std::uint32_t vk : {0x00u, 0x07u, 0x5Eu, 0xB7u, 0xFFu, 0xFFFFu}) {
    EXPECT_EQ(LookupKeyMap(vk), 0u) << "vk 0x" << std::hex << vk;
  }
}

TEST(KeyMap, OnlyTheLow16BitsOfTheCodeCount) {
  EXPECT_EQ(LookupKeyMap(0x10041), 0x04u);
  EXPECT_EQ(LookupKeyMap(0xFFFF0020), 0x2Cu);
  EXPECT_EQ(LookupKeyMap(0x8000005B), 0x20080u);
  EXPECT_EQ(LookupKeyMap(0x100B7), 0u);
}

// First match wins, so a second row for a code could only hide a different value.
TEST(KeyMap, RowsForTheSameCodeAgree) {
  std::map<std::uint16_t, std::uint32_t> first;
  for (const KeyMapRow& row : KeyMap()) {
    const auto [it, inserted] = first.emplace(row.vk, row.value);
    EXPECT_EQ(it->second, row.value) << "vk 0x" << std::hex << row.vk;
  }
}

// The report builder ORs modifier and consumer bits together, so each row must carry exactly one bit of its own.
TEST(KeyMap, ValuesAreWellFormed) {
  std::uint32_t modifierBits = 0, consumerBits = 0;
  for (const KeyMapRow& row : KeyMap()) {
    SCOPED_TRACE(testing::Message() << "vk 0x" << std::hex << row.vk << " value 0x" << row.value);
    if (row.value == 0) continue;
    const std::uint32_t code = row.value & 0xFFFF;
    switch (row.value & ~0xFFFFu) {
      case kModifierKey:
        EXPECT_EQ(std::popcount(code), 1);
        EXPECT_LE(code, 0x80u);
        EXPECT_EQ(modifierBits & code, 0u) << "modifier bit used twice";
        modifierBits |= code;
        break;
      case kConsumerKey:
        EXPECT_EQ(std::popcount(code), 1);
        EXPECT_EQ(code & 0x0830u, 0u) << "bits 0x0010, 0x0020 and 0x0800 belong to no key";
        EXPECT_EQ(consumerBits & code, 0u) << "consumer bit used twice";
        consumerBits |= code;
        break;
      case 0:
        EXPECT_GE(code, 0x04u);
        EXPECT_LE(code, 0x65u);
        break;
      default:
        ADD_FAILURE() << "unknown flags";
    }
  }
  EXPECT_EQ(modifierBits, 0xFFu);
  EXPECT_EQ(consumerBits, 0xFFFFu & ~0x0830u);
}

}  // namespace
}  // namespace tw::hid
