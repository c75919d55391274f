// Received blocks reach the log whole: zero and other control bytes as the
// HEX view shows bytes, everything else as it came.
#include "app/visible_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app_fixture.h"
#include "pty_pair.h"
#include "ui/gbk.h"

using namespace std::string_literals;

namespace {

std::string Visible(const std::string& bytes) {
  return tw::app::VisibleText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(VisibleText, KeepsEveryByteAndShowsControlBytesInHex) {
  const std::string gbk = tw::ui::GbkFromUtf8("测试模块");
  struct Case {
    const char* what;
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"printable text as it is", "+NAME:Dev\r\n", "+NAME:Dev\r\n"},
      {"a zero byte ends nothing", "ab\0cd"s, "ab[00]cd"},
      {"a run is one group", "a\0\x01\x1B" "b"s, "a[00 01 1B]b"},
      {"at both ends", "\0ok\x7F"s, "[00]ok[7F]"},
      {"CR, LF and TAB stay", "a\tb\r\nc\rd\n", "a\tb\r\nc\rd\n"},
      {"GBK around them stays whole", gbk + "\0"s + gbk + "\x02", gbk + "[00]" + gbk + "[02]"},
      {"bytes above 0x7F are text", "\x80\xFF\xA1\xA1", "\x80\xFF\xA1\xA1"},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Visible(c.bytes), c.shown) << c.what;
  }
}

TEST(VisibleText, EveryByteValueIsShownAndNoneHidden) {
  for (int b = 0; b < 256; ++b) {
    const std::string shown = Visible(std::string(1, static_cast<char>(b)));
    const bool control = (b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7F;
    if (!control) {
      EXPECT_EQ(shown, std::string(1, static_cast<char>(b))) << b;
      continue;
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "[%02X]", b);
    EXPECT_EQ(shown, hex) << b;
  }
}

// The module's block through the port, the worker and the form's delivery.
TEST(VisibleText, ABlockWithZeroAndControlBytesReachesTheLogWhole) {
  tw::test::AppFixture app;
  tw::test::PtyPair pty{tw::test::kModulePort};
  app.ports = {pty.path()};
  app.form.FormCreate();
  app.form.ComboBoxModelNo->SetText("QM-31D");
  app.form.ButtonOpenPort->UserClick();
  ASSERT_TRUE(app.form.PortOpen());

  const std::string gbk = tw::ui::GbkFromUtf8("测试");
  const std::string block = "+NAME:" + gbk + "\0"s + "after\x1B" "zero" + gbk + "\x01\r\nOK\r\n";
  const std::string shown = "+NAME:" + gbk + "[00]after[1B]zero" + gbk + "[01]\r\nOK\r\n";
  ASSERT_TRUE(pty.Send(block));
  EXPECT_TRUE(app.PumpUntil([&] { return app.form.RichEdit1->Length() >= shown.size(); }));
  EXPECT_EQ(app.form.RichEdit1->Text(), shown);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    ASSERT_EQ(app.form.RichEdit1->ColourAt(i), tw::ui::clBlue) << i;
  }
}

}  // namespace
