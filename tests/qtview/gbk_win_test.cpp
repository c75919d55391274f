// The view's GBK through code page 936: whole text in one call, and text
// with a fault in it character by character, with the same answers.
#include <gtest/gtest.h>

#include "qtview/gbk.h"

namespace tw::qt {
namespace {

TEST(ViewGbk, ChineseAndTheEuroBothWays) {
  EXPECT_EQ(FromGbk("\xd6\xd0\xce\xc4 \x80"), QString::fromUtf8("中文 €"));
  EXPECT_EQ(ToGbk(QString::fromUtf8("蓝牙 €")), "\xc0\xb6\xd1\xc0 \x80");
  EXPECT_TRUE(FromGbk("").isEmpty());
}

TEST(ViewGbk, AFaultCostsOnlyItsOwnCharacter) {
  // Whole-text conversion fails on these; what is around the fault survives.
  EXPECT_EQ(FromGbk("\xd6\xd0\xff\xce\xc4"), QString::fromUtf8("中\uFFFD文"));
  EXPECT_EQ(ToGbk(QString::fromUtf8("中😀文")), "\xd6\xd0?\xce\xc4");
  // No best fit: "à" is not "a".
  EXPECT_EQ(ToGbk(QString::fromUtf8("\u0e01")), "?");
}

TEST(ViewGbk, LinesInTheViewAreCrLfOnTheLine) {
  EXPECT_EQ(FromGbkLines("a\r\nb\rc\n"), QString("a\nb\nc\n"));
  EXPECT_EQ(ToGbkLines(QString("a") + QChar::ParagraphSeparator + "b\nc"), "a\r\nb\r\nc");
}

}  // namespace
}  // namespace tw::qt
