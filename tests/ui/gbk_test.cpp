// GBK both ways, as every front end relies on it: iconv on Linux, code page
// 936 on Windows, so the same table holds both to the same answers.
#include <gtest/gtest.h>

#include <string>

#include "ui/gbk.h"

namespace tw::ui {
namespace {

struct Lenient {
  const char* what;
  std::string utf8, gbk;
};

// What goes one way and comes back the same.
TEST(GbkTable, SameCharactersBothWays) {
  const Lenient cases[] = {
      {"ASCII with line ends", "AT+NAME\r\n", "AT+NAME\r\n"},
      {"two-byte characters", "蓝牙模块", "\xc0\xb6\xd1\xc0\xc4\xa3\xbf\xe9"},
      {"the euro sign at 0x80", "€", "\x80"},
      {"a lead byte 0x81", "丂", "\x81\x40"},
      {"zero bytes kept", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Lenient& c : cases) {
    EXPECT_EQ(GbkFromUtf8(c.utf8), c.gbk) << c.what;
    EXPECT_EQ(Utf8FromGbk(c.gbk), c.utf8) << c.what;
  }
}

TEST(GbkTable, WhatOneSideCannotHoldBecomesOneMarkPerCharacter) {
  // Not a best fit: "à" has no GBK form of its own and must not turn into "a".
  EXPECT_EQ(GbkFromUtf8("x😀y"), "x?y");
  EXPECT_EQ(GbkFromUtf8("\xe0\xa4\x85"), "?");  // Devanagari
  EXPECT_EQ(Utf8FromGbk("a\xff" "b"), "a\xEF\xBF\xBD" "b");
  // A byte that leads no UTF-8 character, or a character cut short, costs
  // one mark, and what follows is read as itself.
  EXPECT_EQ(GbkFromUtf8("a\xff" "b"), "a?b");
  EXPECT_EQ(GbkFromUtf8("\xe4\xb8" "z"), "?z");
  EXPECT_EQ(GbkFromUtf8("\xf0\x9f" "中"), "?\xd6\xd0");
  // A lead byte whose partner is no trail byte costs one mark, and the
  // byte after it is read again as itself.
  EXPECT_EQ(Utf8FromGbk("\x81\x20" "z"), "\xEF\xBF\xBD z");
}

struct Exact {
  const char* what;
  std::string in;
  bool ok;
  std::string out;
};

TEST(GbkTable, ExactFromUtf8RefusesWhatGbkCannotHold) {
  const Exact cases[] = {
      {"Chinese", "中文", true, "\xd6\xd0\xce\xc4"},
      {"empty", "", true, ""},
      {"an emoji", "a😀", false, ""},
      {"not UTF-8", "a\xff", false, ""},
      {"a UTF-8 character cut short", "\xe4\xb8", false, ""},
  };
  for (const Exact& c : cases) {
    std::string out;
    EXPECT_EQ(GbkFromUtf8Exact(c.in, out), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(out, c.out) << c.what;
    }
  }
}

TEST(GbkTable, ExactToUtf8RefusesWhatIsNoGbk) {
  const Exact cases[] = {
      {"Chinese", "\xd6\xd0\xce\xc4", true, "中文"},
      {"0xFF", "a\xff", false, ""},
      {"a lead byte with no trail byte", "\x81\x20", false, ""},
      {"a lead byte cut off at the end", "\xd6\xd0\xce", false, ""},
  };
  for (const Exact& c : cases) {
    std::string out;
    EXPECT_EQ(Utf8FromGbkExact(c.in, out), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(out, c.out) << c.what;
    }
  }
}

}  // namespace
}  // namespace tw::ui
