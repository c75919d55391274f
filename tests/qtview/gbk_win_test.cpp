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

TEST(ViewGbk, AStreamKeepsACharacterSplitBetweenPiecesWhole) {
  GbkStreamDecoder d;
  EXPECT_EQ(d.Decode("ab\xd6"), QString("ab"));
  EXPECT_EQ(d.Decode("\xd0\xce"), QString::fromUtf8("中"));
  EXPECT_EQ(d.Decode("\xc4!"), QString::fromUtf8("文!"));
  // The second half of a pair at the end is no lead byte held back.
  EXPECT_EQ(d.Decode("\xd6\xd0"), QString::fromUtf8("中"));
}

TEST(ViewGbk, EachCharacterWeighsWhatItTakesInGbk) {
  EXPECT_EQ(GbkSizeOf(QLatin1Char('a')), 1);
  EXPECT_EQ(GbkSizeOf(QChar(0x4e2d)), 2);  // 中
  EXPECT_EQ(GbkSizeOf(QChar(0x20ac)), 1);  // € is 0x80
  EXPECT_EQ(GbkSizeOf(QChar(0x0e01)), 1);  // Thai: no GBK form, sent as '?'
}

}  // namespace
}  // namespace tw::qt
