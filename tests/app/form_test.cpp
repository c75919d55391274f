#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/captions.h"
#include "app_fixture.h"
#include "platform/ui/gbk.h"

using tw::test::AppFixture;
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
  EXPECT_EQ(f.ClientHeight(), 674);
  EXPECT_LT(f.Width(), 900);
  EXPECT_FALSE(f.PortOpen());
}

TEST(StartUp, NoPortsMeansNothingSelected) {
  AppFixture app;
  app.form.FormCreate();
  EXPECT_TRUE(app.form.ComboBoxUartPort->Items().empty());
  EXPECT_EQ(app.form.ComboBoxUartPort->ItemIndex(), -1);
}

TEST(Captions, EveryRowNamesAControlAndCaptionsFollowTheLanguage) {
  AppFixture app;
  app.form.FormCreate();
  for (const auto& row : tw::app::CaptionTable()) {
    EXPECT_TRUE(row.control[0] == '\0' || app.form.Find(row.control)) << row.control;
  }
  struct Row {
    const char* control;
    const char* english;
    const char* chinese;
  };
  // A sample across the table, written out here by hand.
  const Row rows[] = {
      {"GroupBoxPortSetting", "Uart Settings", "端口设置"},
      {"LabelPortSelected", "Choose Port:", "选择端口:"},
      {"RadioButtonSppBleHidSlave", "SPP+BLE+HID Slave", "SPP+BLE+HID从"},
      {"RadioButtonLinkModeLoopback", "Loopback", "回环角色"},
      {"LabelLastUsedDeviceAddress", "Last Connected Device Address:", "最近使用过的蓝牙设备地址:"},
      {"LabelBleMasterScanUUID", "BLE Scan Service UUID:", "BLE查寻服务UUID:"},
      {"ButtonReadAllInfo", "Read All", "读取模块信息"},
      {"ButtonHidSendMouse", "Send Hid Mouse", "发送光标移动"},
      {"", "Tarnwick V2.1.9", "Tarnwick V2.1.9"},
      {"LabelMBindAddress5", "Bind Address 5#", "绑定地址5#"},
      {"CheckBoxCommandHex", "HEX", "16进制"},
      {"ButtonWriteHidKeyCommand", "Write HID Command", "设置HID指令"},
      {"ButtonOpenPort", "Open", "打开端口"},
      {"ButtonExtend", "Extend>>", "扩展>>"},
      // Never changed by either language.
      {"GroupBoxLanguage", "Language", "Language"},
      {"RadioButtonLanguageChinese", "中文", "中文"},
      {"GroupBoxBleSlave", "BLE Slave", "BLE Slave"},
      {"GroupBoxHid", "HID", "HID"},
      {"LabelHidKey3", "PIO3：", "PIO3："},
      {"Label3", "×", "×"},
      {"ButtonSendSppData", "发送数据", "发送数据"},
  };
  app.form.RadioButtonLanguageChinese->UserClick();
  for (const Row& r : rows) EXPECT_EQ(Caption(app, r.control), r.chinese) << r.control;
  EXPECT_FALSE(app.form.RadioButtonLanguageEnglish->Checked());
  app.form.RadioButtonLanguageEnglish->UserClick();
  for (const Row& r : rows) EXPECT_EQ(Caption(app, r.control), r.english) << r.control;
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
