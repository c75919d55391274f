// Write All checks the values it will send before it sends any of them.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app_fixture.h"
#include "form_on_pty.h"
#include "protocol/catalogue.h"
#include "pty_pair.h"
#include "ui/gbk.h"
#include "ui/virtual_clock.h"

using tw::test::AppFixture;
using tw::test::kModulePort;
using tw::test::PtyPair;

namespace {

using Bench = tw::test::FormOnPty;

std::string LastLogLine(const tw::ui::RichEdit& log) {
  std::string text = log.Text();
  if (text.ends_with("\r\n")) text.resize(text.size() - 2);
  const std::size_t start = text.rfind('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

TEST(WriteAllValues, AValueTheFieldRulesRefuseStopsItBeforeAnythingIsSent) {
  struct Case {
    const char* model;
    std::vector<std::pair<const char*, std::string>> texts;  // the edits set, the others left empty
    const char* english;
    const char* chinese;  // UTF-8
  };
  const Case cases[] = {
      {"QM-31D", {{"EditPinCode", "ab12"}},
       "Nothing was written: Password \"ab12\" is not digits, for example 1234.",
       "未写入任何设置：配对密码 \"ab12\" 不是数字，例如 1234。"},
      {"QM-31D", {{"EditClassOfDevice", "ZZZZ"}},
       "Nothing was written: Class Of Device \"ZZZZ\" is not hex digits, for example 1F00.",
       "未写入任何设置：设备类 \"ZZZZ\" 不是十六进制数字，例如 1F00。"},
      {"QM-31D", {{"EditDeviceName", std::string(71, 'N')}},
       "Nothing was written: Device Name is 71 bytes long; it takes at most 49.",
       "未写入任何设置：设备名称 长 71 字节，最多 49 字节。"},
      // A CR would end the command early and start another on the module.
      {"VX-60", {{"EditDeviceName", "Dev\rAT+RESET"}},
       "Nothing was written: Device Name holds a control character [0D]; a value is printable text.",
       "未写入任何设置：设备名称 含有控制字符 [0D]，只能是可打印的文字。"},
      // The slave's and the master's UUIDs share their labels; the group tells them apart.
      {"RZT-70", {{"EditBleMasterServiceUUID", "FFE"}},
       "Nothing was written: BLE Master BLE Data Service UUID \"FFE\" is not a UUID of 4 or 32 hex digits, for "
       "example FFE0.",
       "未写入任何设置：BLE Master BLE数据服务UUID \"FFE\" 不是4 位或 32 位十六进制的 UUID，例如 FFE0。"},
      {"QM-31", {{"EditUartBaudrate", "9601"}, {"EditUartStopBit", "1"}, {"EditUartParityBit", "0"}},
       "Nothing was written: Baudrate \"9601\" is not one of the port's rates (2400, 4800, 9600, 19200, 38400, "
       "57600, 115200, 230400, 460800, 921600, 1382400, 1843200, 2764800, 3686400).",
       "未写入任何设置：波特率 \"9601\" 不是端口可用的波特率（2400, 4800, 9600, 19200, 38400, 57600, 115200, "
       "230400, 460800, 921600, 1382400, 1843200, 2764800, 3686400）。"},
      {"VX-15", {{"EditUartBaudrate", "9600"}, {"EditUartStopBit", "2"}, {"EditUartParityBit", "0"}},
       "Nothing was written: Stop Bit \"2\" must be 0 or 1.", "未写入任何设置：停止位 \"2\" 只能是 0 或 1。"},
      // A bare model sends its parity alone, as a letter.
      {"QM-32D", {{"EditUartParityBit", "2"}},
       "Nothing was written: Parity Bit \"2\" is not N, E or O.",
       "未写入任何设置：校验位 \"2\" 不是N、E 或 O。"},
      {"VX-15", {{"EditMBindAddress3", "0011:22"}},
       "Nothing was written: Multi-SPP Bind Address 3# \"0011:22\" is not an address NAP:UAP:LAP of 4, 2 and 6 hex digits, "
       "for example 0011:22:334455.",
       "未写入任何设置：SPP多连接 绑定地址3# \"0011:22\" 不是NAP:UAP:LAP 形式的地址（4、2、6 位十六进制），例如 "
       "0011:22:334455。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.english);
    Bench b(c.model);
    auto& f = b.app.form;
    ASSERT_TRUE(f.PortOpen());
    f.RadioButtonSppMaster->SetChecked(true);
    for (const auto& [edit, text] : c.texts) f.Find(edit)->SetText(text);
    f.ButtonWriteAllInfo->UserClick();

    EXPECT_EQ(b.Received(), "");
    EXPECT_EQ(f.WriteStep, 0xFFFFu);
    EXPECT_TRUE(f.ButtonWriteAllInfo->Enabled() && f.ButtonReadAllInfo->Enabled() == (c.model != std::string("QM-32")));
    b.clock->Advance(5000);  // no sequence waits for its time-outs either
    EXPECT_EQ(b.Received(), "");
    EXPECT_EQ(f.LabelStatus->Text(), c.english);
    EXPECT_EQ(LastLogLine(*f.RichEdit1), std::string("-- ") + c.english);
    f.RadioButtonLanguageChinese->UserClick();
    EXPECT_EQ(tw::test::Utf8(f.LabelStatus->Text()), c.chinese);
    // Put right, the same click writes.
    for (const auto& [edit, text] : c.texts) f.Find(edit)->SetText("");
    f.ButtonWriteAllInfo->UserClick();
    EXPECT_NE(b.pty.Receive(7, std::chrono::seconds(5)), "");
  }
}

// Every edit any write list sends from is named as the window names it,
// never by its control's name.
TEST(WriteAllValues, EveryFieldAWriteListSendsIsNamedByItsCaption) {
  for (const tw::protocol::ModelInfo& m : tw::protocol::Catalogue()) {
    AppFixture app;
    auto& f = app.form;
    f.FormCreate();
    f.ComboBoxModelNo->SetText(m.name);
    for (const tw::protocol::WriteEntry& e : m.writeList) {
      for (const tw::protocol::Piece& p : e.pieces) {
        if (p.kind == tw::protocol::Piece::Fixed) continue;
        const std::string control = tw::design::NameOf(p.control);
        SCOPED_TRACE(std::string(m.name) + " " + control);
        f.At(p.control).SetText("\x01");
        f.RadioButtonLanguageEnglish->UserClick();
        EXPECT_FALSE(f.CheckWriteValues());
        const std::string english = f.LabelStatus->Text();
        f.RadioButtonLanguageChinese->UserClick();
        const std::string chinese = f.LabelStatus->Text();
        EXPECT_TRUE(english.starts_with("Nothing was written: ")) << english;
        EXPECT_TRUE(english.ends_with(" holds a control character [01]; a value is printable text.")) << english;
        EXPECT_EQ(english.find(control), std::string::npos) << english;
        EXPECT_EQ(chinese.find(control), std::string::npos) << tw::test::Utf8(chinese);
        EXPECT_NE(english, "Nothing was written:  holds a control character [01]; a value is printable text.");
        f.At(p.control).SetText("");
      }
    }
  }
}

TEST(WriteAllValues, OnlyWhatTheListWillSendIsChecked) {
  {
    // QM-32 writes no class and no UUIDs: what they hold is not its business.
    Bench b("QM-32");
    auto& f = b.app.form;
    f.EditClassOfDevice->SetText("ZZZZ");
    f.EditBleSlaveAdvUUID->SetText("not a uuid");
    f.EditPinCode->SetText("1234");
    f.ButtonWriteAllInfo->UserClick();
    EXPECT_EQ(b.pty.Receive(7, std::chrono::seconds(5)), "AT+NAME");
    EXPECT_EQ(f.LabelStatus->Text(), "Writing 1/6") << "under way, not refused";
  }
  {
    // An entry write-all passes over sends nothing, so its value is not checked.
    Bench b("QM-31D");
    auto& f = b.app.form;
    f.EditPinCode->SetText("ab12");
    f.SkipWriteEntry = [](const tw::protocol::WriteEntry& e) {
      return e.kind == tw::protocol::WriteEntry::Pieces && e.pieces[0].text == std::string("AT+PSWD=");
    };
    f.ButtonWriteAllInfo->UserClick();
    EXPECT_EQ(b.pty.Receive(10, std::chrono::seconds(5)), "AT+NAME=\r\n");
    EXPECT_EQ(f.LabelStatus->Text(), "Writing 1/19") << "under way, not refused";
  }
}

}  // namespace
