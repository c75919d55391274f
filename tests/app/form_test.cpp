#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "app/captions.h"
#include "app_fixture.h"
#include "pty_pair.h"
#include "ui/gbk.h"

using tw::test::AppFixture;
using tw::test::kModulePort;
using tw::test::PtyPair;
using tw::test::Utf8;
using tw::ui::GbkFromUtf8;

namespace {

std::string Caption(AppFixture& app, const char* name) {
  tw::ui::Control* c = name[0] ? app.form.Find(name) : &app.form;
  return Utf8(c->Text());
}

TEST(StartUp, FormShowsItsStartStatesWithEnglishCaptions) {
  AppFixture app;
  app.ports = {"/dev/ttyS0", "/dev/ttyUSB0"};
  app.form.FormCreate();
  auto& f = app.form;
  for (auto* b : {f.ButtonReadAllInfo, f.ButtonWriteAllInfo, f.ButtonDefaultInfo, f.ButtonSendCommand}) {
    EXPECT_FALSE(b->Enabled()) << b->Name();
  }
  EXPECT_EQ(f.ReadStep, 0xFFFFu);
  EXPECT_EQ(f.WriteStep, 0xFFFFu);
  EXPECT_EQ(f.ComboBoxUartPort->Items(), app.ports);
  EXPECT_EQ(f.ComboBoxUartPort->Text(), "/dev/ttyS0");
  EXPECT_EQ(f.ComboBoxBaudrate->Text(), "9600");
  EXPECT_EQ(f.ComboBoxModelNo->Text(), "");
  EXPECT_EQ(f.ComboBoxMouseMultiple->Text(), "1");
  EXPECT_EQ(f.ComboBoxMultiSppSendDataChannel->Text(), "All");
  EXPECT_EQ(Caption(app, ""), "Tarnwick V2.1.9");
  EXPECT_EQ(Caption(app, "ButtonOpenPort"), "Open");
  EXPECT_EQ(Caption(app, "ButtonExtend"), "Extend>>");
  EXPECT_EQ(Caption(app, "LabelLastUsedDeviceAddress"), "Last Connected Device Address:");
  EXPECT_EQ(f.MemoHidKeyboard->Text(), "123456789");
  EXPECT_EQ(Caption(app, "Edit3"), "Edit2");
  EXPECT_TRUE(f.RadioButtonLanguageEnglish->Checked());
  EXPECT_FALSE(f.RadioButtonLinkModeLoopback->Visible());
  EXPECT_EQ(f.ClientWidth(), 712);
  EXPECT_EQ(f.ClientHeight(), 696);
  EXPECT_LT(f.Width(), 900);
  EXPECT_FALSE(f.PortOpen());
}

// A result stands in the status line in the chosen language, follows the
// switch, and closes the log on a line of its own in neither traffic colour.
TEST(Results, StandInTheStatusLineAndCloseTheLog) {
  AppFixture app;
  app.form.FormCreate();
  auto& f = app.form;
  EXPECT_EQ(f.LabelStatus->Text(), "") << "nothing has happened yet";
  f.LogText("AT+NAME?", tw::ui::clRed);  // a log that ends mid-line
  f.Conclude("Read 1 of 2 settings.", GbkFromUtf8("读取了2项中的1项。"));
  EXPECT_EQ(f.LabelStatus->Text(), "Read 1 of 2 settings.");
  const std::string log = f.RichEdit1->Text();
  EXPECT_EQ(log, "AT+NAME?\r\n-- Read 1 of 2 settings.\r\n");
  EXPECT_EQ(f.RichEdit1->ColourAt(log.find("--")), tw::ui::clBlack);
  f.RadioButtonLanguageChinese->UserClick();
  EXPECT_EQ(Utf8(f.LabelStatus->Text()), "读取了2项中的1项。");
  f.ShowStatus("Port closed.", GbkFromUtf8("端口已关闭。"));
  EXPECT_EQ(Utf8(f.LabelStatus->Text()), "端口已关闭。");
  EXPECT_EQ(f.RichEdit1->Text(), log) << "the status alone leaves the log as it was";
  f.RadioButtonLanguageEnglish->UserClick();
  EXPECT_EQ(f.LabelStatus->Text(), "Port closed.");
}

TEST(StartUp, NoPortsMeansNothingSelected) {
  AppFixture app;
  app.form.FormCreate();
  EXPECT_TRUE(app.form.ComboBoxUartPort->Items().empty());
  EXPECT_EQ(app.form.ComboBoxUartPort->ItemIndex(), -1);
}

// Every caption of both languages against a table written out by hand, so a
// changed word in any row is caught, not just in a sample.
TEST(Captions, EveryCaptionOfBothLanguagesMatchesTheWrittenOutTable) {
  struct Row {
    const char* control;
    const char* state;  // "open"/"closed" (port), "narrow"/"extended" (window), "" always
    const char* english;
    const char* chinese;
  };
  const Row expected[] = {
#include "captions_expected.inc"
  };
  auto shown = [](tw::app::TForm1& f, const Row& r) {
    tw::ui::Control* c = r.control[0] ? f.Find(r.control) : &f;
    return c ? Utf8(c->Text()) : std::string("<no control>");
  };
  // Rows that depend on a state are checked in that state.
  for (const char* state : {"closed", "open", "narrow", "extended"}) {
    for (bool chinese : {true, false}) {
      SCOPED_TRACE(std::string(state) + (chinese ? " zh" : " en"));
      AppFixture app;
      PtyPair pty{kModulePort};
      app.ports = {pty.path()};
      app.form.FormCreate();
      if (std::string_view(state) == "open") app.form.ButtonOpenPort->UserClick();
      if (std::string_view(state) == "extended") app.form.ButtonExtend->UserClick();
      (chinese ? app.form.RadioButtonLanguageChinese : app.form.RadioButtonLanguageEnglish)->UserClick();
      app.form.ApplyLanguage();
      for (const Row& r : expected) {
        const std::string_view when = r.state;
        const bool portRow = when == "open" || when == "closed", widthRow = when == "narrow" || when == "extended";
        if ((portRow || widthRow) && when != state) continue;
        EXPECT_EQ(shown(app.form, r), chinese ? r.chinese : r.english) << "caption of '" << r.control << "'";
      }
    }
  }
  // The program's table has exactly these rows, in this order.
  const auto& table = tw::app::CaptionTable();
  ASSERT_EQ(table.size(), std::size(expected));
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_STREQ(table[i].control ? tw::design::NameOf(*table[i].control) : "", expected[i].control) << "row " << i;
    EXPECT_EQ(Utf8(table[i].english), expected[i].english) << "row " << i;
    EXPECT_EQ(Utf8(table[i].chinese), expected[i].chinese) << "row " << i;
  }
}

TEST(Captions, ControlsOutsideTheTableKeepTheirDesignCaptionsInBothLanguages) {
  AppFixture app;
  app.form.FormCreate();
  struct Row {
    const char* control;
    const char* caption;
  };
  const Row rows[] = {
      {"GroupBoxLanguage", "Language"}, {"RadioButtonLanguageChinese", "中文"}, {"GroupBoxBleSlave", "BLE Slave"},
      {"GroupBoxHid", "HID"},           {"LabelHidKey3", "PIO3："},             {"Label3", "×"},
      {"ButtonSendSppData", "发送数据"},
  };
  for (auto* language : {app.form.RadioButtonLanguageChinese, app.form.RadioButtonLanguageEnglish}) {
    language->UserClick();
    for (const Row& r : rows) EXPECT_EQ(Caption(app, r.control), r.caption) << r.control;
  }
  // Chinese captions are GBK bytes in the form.
  app.form.RadioButtonLanguageChinese->UserClick();
  EXPECT_EQ(app.form.ButtonOpenPort->Text(), "\xb4\xf2\xbf\xaa\xb6\xcb\xbf\xda");
}

TEST(Captions, ExtendButtonFollowsTheOuterWidthAndTheLanguage) {
  struct Case {
    int width;
    bool chinese;
    const char* expected;
  };
  const Case cases[] = {
      {899, false, "Extend>>"}, {900, false, "Hide<<"}, {1000, false, "Hide<<"}, {720, false, "Extend>>"},
      {899, true, "扩展>>"},    {900, true, "隐藏<<"},  {1000, true, "隐藏<<"},  {720, true, "扩展>>"},
  };
  for (const Case& c : cases) {
    AppFixture app;
    app.form.FormCreate();
    app.form.SetWidth(c.width);
    if (c.chinese) app.form.RadioButtonLanguageChinese->UserClick();
    app.form.ApplyLanguage();
    EXPECT_EQ(Caption(app, "ButtonExtend"), c.expected) << c.width << (c.chinese ? " zh" : " en");
    EXPECT_EQ(app.form.Extended(), c.width >= 900);
  }
}

TEST(Captions, NeitherLanguageCheckedChangesNothing) {
  AppFixture app;
  app.form.FormCreate();
  app.form.RadioButtonLanguageEnglish->SetChecked(false);
  app.form.SetWidth(1000);
  app.form.ApplyLanguage();
  EXPECT_EQ(Caption(app, "ButtonExtend"), "Extend>>");
  EXPECT_EQ(Caption(app, "LabelPortSelected"), "Choose Port:");
  EXPECT_EQ(app.form.ChosenLanguage(), tw::app::Language::Chinese);
}

TEST(Log, AppendsInColourStopsAtZeroAndDumpsHex) {
  AppFixture app;
  app.form.FormCreate();
  auto* log = app.form.RichEdit1;
  app.form.LogText("OK\r\n", tw::ui::clBlue);
  app.form.LogText(std::string("AT\0hidden", 9), tw::ui::clRed);
  EXPECT_EQ(log->Text(), "OK\r\nAT");
  EXPECT_EQ(log->ColourAt(0), 0x0000FFu);
  EXPECT_EQ(log->ColourAt(4), 0xFF0000u);

  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string dump;
  };
  const Case cases[] = {
      {{0x41, 0x0D}, "[41 0D]\r\n"},
      {{0x00}, "[00]\r\n"},
      {{0xCC, 0xAA, 0x0E, 0x01, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xCC, 0xBB},
       "[CC AA 0E 01 03 01 00 00 00 00 00 00 CC BB]\r\n"},
  };
  for (const Case& c : cases) {
    app.form.ButtonClearMemoClick();
    app.form.LogHex(c.bytes.data(), static_cast<int>(c.bytes.size()), tw::ui::clRed);
    EXPECT_EQ(log->Text(), c.dump);
    EXPECT_EQ(log->Length(), 3 * c.bytes.size() + 3);
    EXPECT_EQ(log->ColourAt(log->Length() - 1), tw::ui::clRed);
  }
  app.form.ButtonClearMemo->UserClick();
  EXPECT_EQ(log->Length(), 0u);
}

}  // namespace
