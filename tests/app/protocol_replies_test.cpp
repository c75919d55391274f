#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "app_fixture.h"
#include "protocol/catalogue.h"

using tw::test::AppFixture;

namespace {

// Hands a reply over as the link does: zero bytes after it, up to at least
// 100 bytes from its start.
void Parse(tw::app::TForm1& f, const std::string& reply) {
  std::vector<std::uint8_t> buf(reply.begin(), reply.end());
  buf.resize(std::max<std::size_t>(reply.size() + 1, 100), 0);
  f.ParseReply(buf.data(), static_cast<int>(reply.size()));
}

// "1"/"0" for radio buttons and check boxes, the text otherwise.
std::string State(tw::app::TForm1& f, const std::string& name) {
  tw::ui::Control* c = f.Find(name);
  if (auto* check = dynamic_cast<tw::ui::CheckControl*>(c)) return check->Checked() ? "1" : "0";
  return c->Text();
}

// A case's read step when it is the one whose query the reply answers.
constexpr unsigned kAsking = 0;

struct Case {
  const char* what;
  const char* model;
  std::string reply;
  std::vector<std::pair<std::string, std::string>> expect;  // control, state after
  int readMoves;   // how far ReadStep moved
  int writeMoves;  // how far WriteStep moved
  unsigned readStep = kAsking;
  std::vector<std::pair<std::string, std::string>> before = {};  // control, state before
  const char* asked = nullptr;  // sent outside the sequences before the reply comes
};

// The read-all step whose query the reply answers (5 when none does): an
// answer fills the form only while its question waits.
unsigned StepAsking(const char* model, const std::string& reply) {
  const auto* m = tw::protocol::FindModel(model);
  const std::size_t colon = reply.find(':');
  if (!m || reply.empty() || reply[0] != '+' || colon == std::string::npos) return 5;
  std::string key = reply.substr(1, colon - 1);
  for (std::size_t i = 0; i < m->readList.size(); ++i) {
    const std::string query = m->readList[i];
    const std::string asked = query.substr(3, query.find_first_of("?\r") - 3);
    std::string numbered = key;
    while (!numbered.empty() && std::isdigit(static_cast<unsigned char>(numbered.back()))) numbered.pop_back();
    if (asked == key || asked == numbered) return static_cast<unsigned>(i + 1);
  }
  return 5;
}

void Check(const Case& c) {
  SCOPED_TRACE(c.what);
  AppFixture app;
  app.form.FormCreate();
  auto& f = app.form;
  f.ComboBoxModelNo->SetText(c.model);
  for (const auto& [name, state] : c.before) {
    if (auto* check = f.FindAs<tw::ui::CheckControl>(name)) {
      check->SetChecked(state == "1");
    } else {
      f.Find(name)->SetText(state);
    }
  }
  if (c.asked) f.ExpectAnswersTo(c.asked);
  // Both sequences running, so that any move shows on its step counter.
  const unsigned readStep = c.readStep == kAsking ? StepAsking(c.model, c.reply) : c.readStep;
  f.ReadStep = readStep;
  f.WriteStep = 5;
  Parse(f, c.reply);
  for (const auto& [name, state] : c.expect) EXPECT_EQ(State(f, name), state) << name;
  EXPECT_EQ(static_cast<int>(f.ReadStep - readStep), c.readMoves);
  EXPECT_EQ(static_cast<int>(f.WriteStep - 5), c.writeMoves);
}

const std::string k49(49, 'x');

TEST(ParseReply, CrlfDialect) {
  const Case cases[] = {
      {"empty name", "QM-31D", "+NAME:", {{"EditDeviceName", ""}}, 1, 0, kAsking, {{"EditDeviceName", "old"}}},
      {"name kept whole", "QM-31D", "+NAME: My Mod ", {{"EditDeviceName", " My Mod "}}, 1, 0},
      {"address", "VX-60", "+ADDR:1234:56:abcdef", {{"EditBluetoothAddress", "1234:56:abcdef"}}, 1, 0},
      {"pin", "QM-31", "+PSWD:0386", {{"EditPinCode", "0386"}}, 1, 0},
      {"OK prefix acknowledges", "QM-31D", "OKAY", {{"EditDeviceName", "QM"}}, 0, 1, kAsking, {{"EditDeviceName", "QM"}}},
      {"ERROR prefix acknowledges", "RZT-70", "ERROR(3)", {}, 0, 1},
      {"role 8 checks a disabled button", "QM-31D", "+ROLE:8", {{"RadioButtonSppMasterMulti", "1"}}, 1, 0},
      {"role A", "VX-60", "+ROLE:A", {{"RadioButtonSppBleHidSlave", "1"}, {"RadioButtonSppSlave", "0"}}, 1, 0, kAsking,
       {{"RadioButtonSppSlave", "1"}}},
      {"role lower case is unknown", "VX-60", "+ROLE:a", {{"RadioButtonSppSlave", "0"}}, 1, 0, kAsking,
       {{"RadioButtonSppSlave", "1"}}},
      {"QM-31 role 5 is outside its table",
       "QM-31",
       "+ROLE:5",
       {{"RadioButtonSppSlave", "0"}, {"RadioButtonSppMaster", "0"}, {"RadioButtonSppSlaveMulti", "1"}},
       1,
       0,
       kAsking,
       {{"RadioButtonSppSlaveMulti", "1"}}},
      {"QM-31 role 0 is SPP slave", "QM-31", "+ROLE:0", {{"RadioButtonSppSlave", "1"}}, 1, 0},
      {"role without code", "QM-31D", "+ROLE:", {{"RadioButtonSppMaster", "0"}}, 1, 0, kAsking, {{"RadioButtonSppMaster", "1"}}},
      {"link mode any", "QM-31D", "+CMODE:1",
       {{"RadioButtonLinkModeAnyDevice", "1"}, {"RadioButtonLinkModeBindDevice", "0"}}, 1, 0, kAsking,
       {{"RadioButtonLinkModeBindDevice", "1"}}},
      {"link mode unknown", "QM-31D", "+CMODE:7", {{"RadioButtonLinkModeBindDevice", "0"}}, 1, 0, kAsking,
       {{"RadioButtonLinkModeBindDevice", "1"}}},
      {"LED 2 leaves it", "QM-31D", "+LED:2", {{"CheckBoxLedEnable", "1"}}, 1, 0, kAsking, {{"CheckBoxLedEnable", "1"}}},
      {"LED 0", "QM-31D", "+LED:0", {{"CheckBoxLedEnable", "0"}}, 1, 0, kAsking, {{"CheckBoxLedEnable", "1"}}},
      {"UART three fields", "QM-31D", "+UART:9600,0,0",
       {{"EditUartBaudrate", "9600"}, {"EditUartStopBit", "0"}, {"EditUartParityBit", "0"}}, 1, 0},
      {"UART 115200,1,2", "VX-15", "+UART:115200,1,2",
       {{"EditUartBaudrate", "115200"}, {"EditUartStopBit", "1"}, {"EditUartParityBit", "2"}}, 1, 0},
      {"UART rate only", "QM-31D", "+UART:9600,",
       {{"EditUartBaudrate", "9600"}, {"EditUartStopBit", ""}, {"EditUartParityBit", ""}}, 1, 0, kAsking,
       {{"EditUartStopBit", "9"}, {"EditUartParityBit", "9"}}},
      {"UART without comma", "QM-31D", "+UART:57600",
       {{"EditUartBaudrate", "57600"}, {"EditUartStopBit", ""}, {"EditUartParityBit", ""}}, 1, 0, kAsking,
       {{"EditUartStopBit", "9"}}},
      {"UART second separator not tested", "QM-31D", "+UART:9600,1;2",
       {{"EditUartBaudrate", "9600"}, {"EditUartStopBit", "1"}, {"EditUartParityBit", "2"}}, 1, 0},
      {"PIO slot asked for fills its edit and moves nothing", "VX-60", "+HIDKEY3:AT+KEY=1",
       {{"EditHidKey3Command", "AT+KEY=1"}}, 0, 0, 5, {}, "AT+HIDKEY1?\r\nAT+HIDKEY3?\r\n"},
      {"PIO slot nobody asked for", "VX-60", "+HIDKEY3:AT+KEY=1", {{"EditHidKey3Command", "old"}}, 0, 0, 5,
       {{"EditHidKey3Command", "old"}}},
      {"MBIND for a model that never asks it", "RZT-70", "+MBIND2:11:22:33", {{"EditMBindAddress2", ""}}, 0, 0},
      {"name while nothing runs and nobody asked", "QM-31D", "+NAME:x", {{"EditDeviceName", "old"}}, 0, 0, 0xFFFF,
       {{"EditDeviceName", "old"}}},
      {"a late name while the address is awaited", "QM-31D", "+NAME:x", {{"EditDeviceName", "old"}}, 0, 0, 2,
       {{"EditDeviceName", "old"}}},
      {"name asked by the console", "QM-31D", "+NAME:x", {{"EditDeviceName", "x"}}, 0, 0, 0xFFFF,
       {{"EditDeviceName", "old"}}, "AT+NAME?\r\n"},
      {"a set command asks nothing", "QM-31D", "+NAME:x", {{"EditDeviceName", "old"}}, 0, 0, 0xFFFF,
       {{"EditDeviceName", "old"}}, "AT+NAME=y\r\n"},
      {"49-byte value whole", "QM-31D", "+NAME:" + k49, {{"EditDeviceName", k49}}, 1, 0},
      {"longer value cut to 49", "QM-31D", "+NAME:" + k49 + "yyyyyyyyyyyyyy", {{"EditDeviceName", k49}}, 1, 0},
      {"zero byte ends a value", "QM-31D", std::string("+NAME:ab\0cd", 11), {{"EditDeviceName", "ab"}}, 1, 0},
      {"version without keyword at step 3", "QM-31D", "HC-V2.0", {{"EditApplicationVersion", "HC-V2.0"}}, 1, 0, 3},
      {"same text at step 4 ignored", "QM-31D", "HC-V2.0", {{"EditApplicationVersion", ""}}, 0, 0, 4},
      {"OK at step 3 is an acknowledgement", "QM-31D", "OK", {{"EditApplicationVersion", ""}}, 0, 1, 3},
      {"no model ignores everything", "", "+NAME:abc", {{"EditDeviceName", ""}}, 0, 0, 3},
      {"model text must match exactly", "qm-31d", "+NAME:abc", {{"EditDeviceName", ""}}, 0, 0},
  };
  for (const Case& c : cases) Check(c);
}

TEST(ParseReply, BareDialect) {
  const Case cases[] = {
      {"baud code is one character", "QM-32D", "+BAUD:4\r\n", {{"EditUartBaudrate", "4"}}, 1, 0},
      {"baud code empty", "QM-32D", "+BAUD:", {{"EditUartBaudrate", ""}}, 1, 0, kAsking, {{"EditUartBaudrate", "9"}}},
      {"line end stays in a value", "QM-32D", "+NAME:abc\r\n", {{"EditDeviceName", "abc\r\n"}}, 1, 0},
      // QM-32 has no read-all: its answers come to queries sent by hand.
      {"PIN keyword", "QM-32", "+PIN:1234", {{"EditPinCode", "1234"}}, 0, 0, 0xFFFF, {}, "AT+PIN?"},
      {"CRLF PIN keyword unknown", "QM-32D", "+PSWD:1234", {{"EditPinCode", ""}}, 0, 0},
      {"two acknowledgements move once", "QM-32D", "OKsetnameOKsetPIN", {}, 0, 1},
      {"NOT SUPPORT acknowledges", "QM-32D", "NOT SUPPORT", {}, 0, 1},
      {"OK9600 acknowledges", "QM-32", "OK9600", {}, 0, 1},
      {"role S for QM-32D", "QM-32D", "+ROLE:S", {{"RadioButtonSppBleSlave", "1"}}, 1, 0},
      {"role S for QM-32 too", "QM-32", "+ROLE:S", {{"RadioButtonSppBleSlave", "1"}, {"RadioButtonSppSlave", "0"}}, 0,
       0, 0xFFFF, {{"RadioButtonSppSlave", "1"}}, "AT+ROLE?"},
      {"role E", "QM-32D", "+ROLE:E", {{"RadioButtonBleMaster", "1"}}, 1, 0},
      {"LED 1", "QM-32D", "+LED:1", {{"CheckBoxLedEnable", "1"}}, 1, 0},
      {"UUID", "QM-32D", "+LEMSCANUUID:FFE0", {{"EditBleMasterScanUUID", "FFE0"}}, 1, 0},
      {"PIO slot reply ignored", "QM-32D", "+HIDKEY3:abc", {{"EditHidKey3Command", ""}}, 0, 0},
      {"PIO slot reply at step 3 is the version", "QM-32D", "+HIDKEY3:abc",
       {{"EditHidKey3Command", ""}, {"EditApplicationVersion", "+HIDKEY3:abc"}}, 1, 0, 3},
      {"unknown OK text at step 3 is the version", "QM-32D", "OKAY", {{"EditApplicationVersion", "OKAY"}}, 1, 0, 3},
      {"bare version text", "QM-32D", "QM32-V1.2", {{"EditApplicationVersion", "QM32-V1.2"}}, 1, 0, 3},
  };
  for (const Case& c : cases) Check(c);
}

}  // namespace
