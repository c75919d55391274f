// How one edit may grow under a typing limit.
#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "qtview/gbk.h"
#include "qtview/limited_edits.h"

namespace tw::qt {
namespace {

int One(QChar) { return 1; }
int LineBreakTwo(QChar c) { return c == QLatin1Char('\n') ? 2 : 1; }

TEST(LimitInsertion, CutsOnlyWhatIsInsertedBeyondTheRoom) {
  struct Case {
    const char* what;
    QString before, after;
    int cursor, limit;
    int (*weight)(QChar);
    QString expected;
    int expectedCursor;
  };
  const std::vector<Case> cases = {
      {"fits", "abc", "abcd", 4, 8, One, "abcd", 4},
      {"no limit", "abcdefgh", "abcdefghi", 9, 0, One, "abcdefghi", 9},
      {"full: nothing goes in", "abcdefgh", "abcdefghi", 9, 8, One, "abcdefgh", 8},
      {"paste cut to the room", "abc", "abXYZWVc", 7, 5, One, "abXYc", 4},
      {"ambiguous paste settled by the cursor", "ab", "abab", 3, 3, One, "abb", 2},
      {"a selection replaced frees its room", "abcdefgh", "aXYZh", 4, 5, One, "aXYZh", 4},
      {"a selection replaced by more than fits", "abcdefgh", "aUVWXYZh", 7, 6, One, "aUVWXh", 5},
      {"an already longer text takes nothing", "abcdefghij", "abcdefghijk", 11, 8, One, "abcdefghij", 10},
      {"but may shrink", "abcdefghij", "abcdefghi", 9, 8, One, "abcdefghi", 9},
      {"insert in the middle", "abcd", "abXYcd", 4, 5, One, "abXcd", 3},
      {"a line break weighs two", "abc", "abc\n", 4, 4, LineBreakTwo, "abc", 3},
      {"and fits when there is room", "ab", "ab\n", 3, 4, LineBreakTwo, "ab\n", 3},
      {"cursor not at the insertion end", "abc", "abXc", 0, 3, One, "abc", 2},
      {"a Chinese character weighs its two GBK bytes", "ab", QStringLiteral("ab中文"), 4, 5, GbkWeight,
       QStringLiteral("ab中"), 3},
      {"so does one of GBK's extension, lead byte 0x81 to 0xA0", "ab", QStringLiteral("ab\u4e02\u5011"), 4, 5,
       GbkWeight, QStringLiteral("ab\u4e02"), 3},
      {"the euro sign is one GBK byte", "ab", QStringLiteral("ab€x"), 4, 4, GbkWeight, QStringLiteral("ab€x"), 4},
      {"a character GBK lacks becomes one '?'", "a", QStringLiteral("a😀b"), 4, 3, GbkWeight,
       QStringLiteral("a😀b"), 4},
      {"a memo's line break weighs two", "ab", QStringLiteral("ab\n中"), 4, 5, GbkLineWeight, "ab\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LimitResult r = LimitInsertion(c.before, c.after, c.cursor, c.limit, c.weight);
    EXPECT_EQ(r.text, c.expected);
    EXPECT_EQ(r.cursor, c.expectedCursor);
  }
}

// The widgets hold typing to what the model will hold: GBK bytes, a memo's
// line break as CR LF.
TEST(LimitedEdits, TypingLimitsCountGbkBytes) {
  QString chinese255;
  for (int i = 0; i < 255; ++i) chinese255 += QStringLiteral("中");
  LimitedMemo memo;
  memo.SetTypingLimit(255);
  memo.insertPlainText(chinese255);
  EXPECT_EQ(memo.Text(), chinese255.left(127));
  EXPECT_EQ(ToGbkLines(memo.Text()).size(), 254u);
  memo.insertPlainText(QStringLiteral("\n"));
  EXPECT_EQ(memo.Text(), chinese255.left(127)) << "the line break needs two bytes, one is left";
  memo.insertPlainText(QStringLiteral("x"));
  EXPECT_EQ(ToGbkLines(memo.Text()).size(), 255u);

  LimitedLineEdit pin;
  pin.SetTypingLimit(8);
  pin.insert(QStringLiteral("中文中文中"));
  EXPECT_EQ(pin.text(), QStringLiteral("中文中文"));
  EXPECT_EQ(ToGbk(pin.text()).size(), 8u);
}

}  // namespace
}  // namespace tw::qt
