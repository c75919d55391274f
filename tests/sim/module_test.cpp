// The simulated module's answers, driven directly with bytes and times.
#include "sim/module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tw::sim {
namespace {

Module Fresh(std::string_view model) {
  const ModelDef* m = FindModel(model);
  EXPECT_NE(m, nullptr) << model;
  return Module(*m, FactoryValues(*m));
}

// Sends one bare-dialect command and lets the input rest until it counts
// as complete; returns everything the module answered.
std::string Bare(Module& module, std::string_view command, Millis& now) {
  std::string out = module.Receive(command, now);
  now += Millis{30};
  out += module.Advance(now);
  now += Millis{1000};  // well apart from the next command
  return out;
}

struct Exchange {
  std::string_view model;
  std::string_view command;
  std::string_view answer;
};

std::ostream& operator<<(std::ostream& os, const Exchange& e) {
  return os << e.model << " " << testing::PrintToString(std::string(e.command));
}

// ---- CRLF dialect: queries of a factory-fresh module --------------------

class SimCrlfQuery : public testing::TestWithParam<Exchange> {};

TEST_P(SimCrlfQuery, AnswersWithKeywordLineThenOk) {
  Module module = Fresh(GetParam().model);
  EXPECT_EQ(module.Receive(GetParam().command, Millis{0}), GetParam().answer);
  EXPECT_FALSE(module.TakeChanged()) << "a query changed the state";
}

INSTANTIATE_TEST_SUITE_P(
    Sim, SimCrlfQuery,
    testing::Values(
        Exchange{"QM-31D", "AT+NAME?\r\n", "+NAME:QM-31D\r\nOK\r\n"},
        Exchange{"VX-60", "AT+NAME?\r\n", "+NAME:VX-60\r\nOK\r\n"},
        Exchange{"QM-31D", "AT+ADDR?\r\n", "+ADDR:1234:56:a31d00\r\nOK\r\n"},
        Exchange{"QM-31D", "AT+VERSION?\r\n", "+VERSION:QM31D-V2.3\r\nOK\r\n"},
        Exchange{"QM-31", "AT+PSWD?\r\n", "+PSWD:0386\r\nOK\r\n"},
        // Factory roles: SPP+BLE slave, QM-31's SPP slave, Multi-SPP slave,
        // SPP+BLE+HID slave.
        Exchange{"QM-31D", "AT+ROLE?\r\n", "+ROLE:0\r\nOK\r\n"},
        Exchange{"QM-31", "AT+ROLE?\r\n", "+ROLE:0\r\nOK\r\n"},
        Exchange{"VX-15", "AT+ROLE?\r\n", "+ROLE:9\r\nOK\r\n"},
        Exchange{"VX-60", "AT+ROLE?\r\n", "+ROLE:A\r\nOK\r\n"},
        Exchange{"QM-31D", "AT+CLASS?\r\n", "+CLASS:1F00\r\nOK\r\n"},
        Exchange{"RZT-70", "AT+CLASS?\r\n", "+CLASS:0540\r\nOK\r\n"},
        Exchange{"RZT-70", "AT+IAC?\r\n", "+IAC:9E8B33\r\nOK\r\n"},
        Exchange{"QM-31D", "AT+CMODE?\r\n", "+CMODE:1\r\nOK\r\n"},
        Exchange{"VX-15", "AT+CMODE?\r\n", "+CMODE:0\r\nOK\r\n"},
        Exchange{"QM-31", "AT+BIND?\r\n", "+BIND:0000:00:000000\r\nOK\r\n"},
        Exchange{"QM-31D", "AT+INQM?\r\n", "+INQM:2,1,30\r\nOK\r\n"},
        Exchange{"VX-15", "AT+INQM?\r\n", "+INQM:2,10,30\r\nOK\r\n"},
        Exchange{"VX-15", "AT+STATE?\r\n", "+STATE:0\r\nOK\r\n"},
        Exchange{"QM-31", "AT+LED?\r\n", "+LED:1\r\nOK\r\n"},
        Exchange{"VX-60", "AT+UART?\r\n", "+UART:9600,0,0\r\nOK\r\n"},
        Exchange{"QM-31D", "AT+LESADVUUID?\r\n", "+LESADVUUID:FFE0\r\nOK\r\n"},
        Exchange{"RZT-70", "AT+LESWUUID?\r\n", "+LESWUUID:FFE1\r\nOK\r\n"},
        Exchange{"VX-60", "AT+LEMSCANUUID?\r\n", "+LEMSCANUUID:FFE0\r\nOK\r\n"},
        Exchange{"VX-60", "AT+LEMRUUID?\r\n", "+LEMRUUID:FFE1\r\nOK\r\n"},
        Exchange{"VX-60", "AT+HIDKEY4?\r\n", "+HIDKEY4:\r\nOK\r\n"},
        Exchange{"VX-15", "AT+MBIND?\r\n",
                 "+MBIND1:0000:00:000000\r\n+MBIND2:0000:00:000000\r\n+MBIND3:0000:00:000000\r\n"
                 "+MBIND4:0000:00:000000\r\n+MBIND5:0000:00:000000\r\nOK\r\n"},
        Exchange{"VX-15", "AT+LSC\r\n", "+LSC:0,0,0,0,0\r\nOK\r\n"},
        Exchange{"QM-31D", "AT\r\n", "OK\r\n"},
        // Settings the model does not have.
        Exchange{"QM-31", "AT+LESADVUUID?\r\n", "ERROR\r\n"},
        Exchange{"VX-15", "AT+LEMWUUID?\r\n", "ERROR\r\n"},
        Exchange{"QM-31D", "AT+MBIND?\r\n", "ERROR\r\n"},
        Exchange{"VX-60", "AT+LSC\r\n", "ERROR\r\n"},
        Exchange{"RZT-70", "AT+HIDKEY1?\r\n", "ERROR\r\n"},
        Exchange{"QM-31D", "AT+BAUD?\r\n", "ERROR\r\n"},
        // Not commands at all.
        Exchange{"QM-31D", "AT+FOO?\r\n", "ERROR\r\n"},
        Exchange{"QM-31D", "AT+NAME\r\n", "ERROR\r\n"},
        Exchange{"QM-31D", "at+name?\r\n", "ERROR\r\n"},
        Exchange{"QM-31D", "HELLO\r\n", "ERROR\r\n"},
        Exchange{"QM-31D", "AT+NAME?\nAT+ADDR?\r\n", "ERROR\r\n"},
        Exchange{"QM-31D", "\r\n", ""}));

// ---- CRLF dialect: set commands -------------------------------------------

struct SetCase {
  std::string_view model;
  std::string_view command;  // without its CR LF
  bool accepted;
  std::string_view key;      // state-file key of the setting
  std::string_view stored;   // its value afterwards, when accepted
};

std::ostream& operator<<(std::ostream& os, const SetCase& c) {
  return os << c.model << " " << c.command;
}

class SimCrlfSet : public testing::TestWithParam<SetCase> {};

TEST_P(SimCrlfSet, StoresValidValuesAndRefusesTheRest) {
  const SetCase& c = GetParam();
  Module module = Fresh(c.model);
  std::string before = module.values().count(c.key) ? module.values().at(std::string(c.key)) : "";
  std::string answer = module.Receive(std::string(c.command) + "\r\n", Millis{0});
  EXPECT_EQ(answer, c.accepted ? "OK\r\n" : "ERROR\r\n");
  EXPECT_EQ(module.TakeChanged(), c.accepted);
  if (c.accepted) {
    EXPECT_EQ(module.values().at(std::string(c.key)), c.stored);
  } else if (module.values().count(c.key)) {
    EXPECT_EQ(module.values().at(std::string(c.key)), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sim, SimCrlfSet,
    testing::Values(
        SetCase{"QM-31D", "AT+NAME=Hall 2", true, "name", "Hall 2"},
        SetCase{"QM-31D", "AT+NAME=Who?", true, "name", "Who?"},
        SetCase{"QM-31D", "AT+NAME=\xC0\xB6\xD1\xC0", true, "name", "\xC0\xB6\xD1\xC0"},
        SetCase{"QM-31D", "AT+NAME=", false, "name", ""},
        SetCase{"QM-31D", "AT+NAME=012345678901234567890123456789012", false, "name", ""},
        SetCase{"QM-31", "AT+PSWD=1234", true, "pin", "1234"},
        SetCase{"QM-31", "AT+PSWD=12a4", false, "pin", ""},
        SetCase{"QM-31", "AT+PSWD=", false, "pin", ""},
        // Each model takes the role codes its own panel can send.
        SetCase{"QM-31D", "AT+ROLE=7", true, "role", "7"},
        SetCase{"QM-31D", "AT+ROLE=8", false, "role", ""},
        SetCase{"QM-31D", "AT+ROLE=A", false, "role", ""},
        SetCase{"QM-31", "AT+ROLE=2", true, "role", "2"},
        SetCase{"QM-31", "AT+ROLE=3", false, "role", ""},
        SetCase{"RZT-70", "AT+ROLE=B", true, "role", "B"},
        SetCase{"RZT-70", "AT+ROLE=9", false, "role", ""},
        SetCase{"RZT-70", "AT+ROLE=a", false, "role", ""},
        SetCase{"VX-15", "AT+ROLE=8", true, "role", "8"},
        SetCase{"VX-15", "AT+ROLE=A", false, "role", ""},
        SetCase{"VX-60", "AT+ROLE=A", true, "role", "A"},
        SetCase{"VX-60", "AT+ROLE=10", false, "role", ""},
        SetCase{"QM-31D", "AT+CMODE=2", true, "cmode", "2"},
        SetCase{"QM-31D", "AT+CMODE=3", false, "cmode", ""},
        SetCase{"QM-31D", "AT+CLASS=0540", true, "class", "0540"},
        SetCase{"QM-31D", "AT+CLASS=05G0", false, "class", ""},
        SetCase{"QM-31D", "AT+IAC=9E8B3F", true, "iac", "9E8B3F"},
        // Addresses travel with commas and are kept with colons; colons on
        // the wire mean the sender forgot to convert.
        SetCase{"QM-31", "AT+BIND=1234,56,abcdef", true, "bind", "1234:56:abcdef"},
        SetCase{"QM-31", "AT+BIND=1234:56:abcdef", false, "bind", ""},
        SetCase{"QM-31", "AT+BIND=1234,56", false, "bind", ""},
        SetCase{"VX-15", "AT+MBIND3=0001,02,030405", true, "mbind3", "0001:02:030405"},
        SetCase{"VX-15", "AT+MBIND6=0001,02,030405", false, "", ""},
        SetCase{"QM-31D", "AT+MBIND1=0001,02,030405", false, "", ""},
        SetCase{"QM-31D", "AT+INQM=1,9,48", true, "inqm", "1,9,48"},
        SetCase{"QM-31D", "AT+INQM=1,9", false, "inqm", ""},
        SetCase{"QM-31D", "AT+LED=0", true, "led", "0"},
        SetCase{"QM-31D", "AT+LED=2", false, "led", ""},
        SetCase{"QM-31D", "AT+UART=115200,1,2", true, "uart", "115200,1,2"},
        SetCase{"QM-31D", "AT+UART=9601,0,0", false, "uart", ""},
        SetCase{"QM-31D", "AT+UART=9600,0", false, "uart", ""},
        SetCase{"QM-31D", "AT+UART=9600,2,0", false, "uart", ""},
        SetCase{"QM-31D", "AT+UART=,,", false, "uart", ""},
        SetCase{"QM-31D", "AT+LESADVUUID=FFF0", true, "lesadvuuid", "FFF0"},
        SetCase{"RZT-70", "AT+LEMWUUID=0000FFE1-0000-1000-8000-00805F9B34FB", true, "lemwuuid",
                "0000FFE1-0000-1000-8000-00805F9B34FB"},
        SetCase{"QM-31D", "AT+LESADVUUID=FFF", false, "lesadvuuid", ""},
        SetCase{"QM-31", "AT+LESADVUUID=FFF0", false, "", ""},
        SetCase{"VX-60", "AT+HIDKEY3=CC AA 07 = ?", true, "hidkey3", "CC AA 07 = ?"},
        SetCase{"VX-60", "AT+HIDKEY7=", true, "hidkey7", ""},
        SetCase{"QM-31D", "AT+ADDR=1234,56,abcdef", false, "addr", ""},
        SetCase{"QM-31D", "AT+VERSION=2", false, "version", ""},
        SetCase{"QM-31D", "AT+STATE=1", false, "state", ""}));

// ---- CRLF dialect: framing -------------------------------------------------

// A module that listens at another rate than its factory one says so when
// its rate is asked, in either dialect; a rate with no bare code leaves it.
TEST(SimListenAt, TheRateItListensAtIsTheRateItReports) {
  struct Case {
    std::string_view model;
    int baud;
    std::string_view command, answer;
  };
  for (const Case& c : {Case{"QM-31D", 38400, "AT+UART?\r\n", "+UART:38400,0,0\r\nOK\r\n"},
                        Case{"QM-32D", 38400, "AT+BAUD?", "+BAUD:6"},
                        Case{"QM-32D", 230400, "AT+BAUD?", "+BAUD:4"}}) {
    SCOPED_TRACE(std::string(c.model) + " at " + std::to_string(c.baud));
    const ModelDef* m = FindModel(c.model);
    ASSERT_NE(m, nullptr);
    Values values = FactoryValues(*m);
    ListenAt(values, c.baud);
    Module module(*m, values);
    Millis now{0};
    EXPECT_EQ(c.model == "QM-32D" ? Bare(module, c.command, now) : module.Receive(c.command, now), c.answer);
  }
}

TEST(SimCrlf, AnswersOnlyOnceTheLineEndArrives) {
  Module module = Fresh("QM-31D");
  EXPECT_EQ(module.Receive("AT+NA", Millis{0}), "");
  EXPECT_EQ(module.Receive("ME?\r", Millis{5}), "");
  EXPECT_EQ(module.Receive("\n", Millis{6}), "+NAME:QM-31D\r\nOK\r\n");
}

TEST(SimCrlf, AnswersSeveralCommandsOfOneReadInOrder) {
  Module module = Fresh("VX-60");
  std::string writes, acks, reads, replies;
  for (char n = '1'; n <= '7'; ++n) {
    writes += std::string("AT+HIDKEY") + n + "=K" + n + "\r\n";
    acks += "OK\r\n";
    reads += std::string("AT+HIDKEY") + n + "?\r\n";
    replies += std::string("+HIDKEY") + n + ":K" + n + "\r\nOK\r\n";
  }
  EXPECT_EQ(module.Receive(writes, Millis{0}), acks);
  EXPECT_EQ(module.Receive(reads, Millis{1}), replies);
}

TEST(SimCrlf, BindAddressGoesInWithCommasAndComesBackWithColons) {
  Module module = Fresh("VX-15");
  EXPECT_EQ(module.Receive("AT+BIND=98d3,31,fc1234\r\nAT+BIND?\r\n", Millis{0}),
            "OK\r\n+BIND:98d3:31:fc1234\r\nOK\r\n");
  EXPECT_EQ(module.Receive("AT+MBIND2=0011,22,334455\r\nAT+MBIND5=a,b,c\r\n", Millis{1}),
            "OK\r\nOK\r\n");
  EXPECT_EQ(module.Receive("AT+MBIND?\r\n", Millis{2}),
            "+MBIND1:0000:00:000000\r\n+MBIND2:0011:22:334455\r\n+MBIND3:0000:00:000000\r\n"
            "+MBIND4:0000:00:000000\r\n+MBIND5:a:b:c\r\nOK\r\n");
  // The link information marks the two bound links.
  EXPECT_EQ(module.Receive("AT+LSC\r\n", Millis{3}), "+LSC:0,1,0,0,1\r\nOK\r\n");
}

TEST(SimCrlf, OverlongLineIsDroppedAndTheNextCommandWorks) {
  Module module = Fresh("QM-31D");
  EXPECT_EQ(module.Receive(std::string(Module::kLineLimit + 1, 'A'), Millis{0}), "ERROR\r\n");
  EXPECT_EQ(module.Receive("AT\r\n", Millis{1}), "OK\r\n");
}

TEST(SimCrlf, ResetAnswersOkThenIgnoresInputWhileRestarting) {
  Module module = Fresh("RZT-70");
  EXPECT_EQ(module.Receive("AT+RESET\r\nAT\r\n", Millis{1000}), "OK\r\n");
  EXPECT_EQ(module.Receive("AT\r\n", Millis{1000} + Module::kResetSilence - Millis{1}), "");
  EXPECT_EQ(module.Receive("AT\r\n", Millis{1000} + Module::kResetSilence), "OK\r\n");
}

// ---- Data commands ----------------------------------------------------------

struct DataCase {
  std::string_view name;
  std::vector<std::string_view> reads;  // arriving one after another
  std::size_t target;
  std::string_view payload;
  std::string_view answers;  // to what follows the payload
};

void PrintTo(const DataCase& c, std::ostream* os) { *os << c.name; }

// The longest text the tool sends in one data command.
std::string_view Text255() {
  static const std::string text = [] {
    std::string t;
    for (int i = 0; i < 255; ++i) t += static_cast<char>('a' + i % 26);
    return t;
  }();
  return text;
}

class SimData : public testing::TestWithParam<DataCase> {};

TEST_P(SimData, PayloadIsConsumedNotParsed) {
  const DataCase& c = GetParam();
  Module module = Fresh("VX-15");
  std::string answers;
  Millis now{0};
  for (std::string_view read : c.reads) answers += module.Receive(read, now += Millis{1});
  EXPECT_EQ(module.LastData(c.target), c.payload);
  EXPECT_EQ(answers, c.answers);
}

INSTANTIATE_TEST_SUITE_P(
    Sim, SimData,
    testing::Values(
        DataCase{"Spp", {"DATA=05,hello", "AT\r\n"}, 0, "hello", "OK\r\n"},
        // Command text inside the payload is data.
        DataCase{"CommandInPayload", {"DATA=0A,AT+NAME?\r\n", "AT\r\n"}, 0, "AT+NAME?\r\n", "OK\r\n"},
        DataCase{"AllLinks", {"SPP[0]=03,abc"}, 0, "abc", ""},
        DataCase{"OneLinkInPieces", {"SPP[3]=", "10,0123", "456789abcdef", "AT\r\n"}, 3,
                 "0123456789abcdef", "OK\r\n"},
        DataCase{"LowerCaseLength", {"SPP[5]=0a,0123456789AT\r\n"}, 5, "0123456789", "OK\r\n"},
        DataCase{"LongestText", {"SPP[1]=FF,", Text255(), "AT\r\n"}, 1, Text255(), "OK\r\n"},
        // Not a header: the whole line is one unknown command.
        DataCase{"NoSuchLink", {"SPP[6]=01,x\r\n"}, 0, "", "ERROR\r\n"},
        DataCase{"NoLength", {"DATA=,x\r\n"}, 0, "", "ERROR\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Bare dialect ------------------------------------------------------------

struct BareCase {
  std::string_view model;
  std::string_view command;
  std::string_view answer;
  std::string_view key;     // a setting the command changes, if any
  std::string_view stored;  // its value afterwards
};

std::ostream& operator<<(std::ostream& os, const BareCase& c) {
  return os << c.model << " " << testing::PrintToString(std::string(c.command));
}

// Every acknowledgement a bare-dialect module may give to a set command.
bool ToolKnowsAck(std::string_view ack) {
  static const std::vector<std::string_view> acks = {
      "OKsetname", "OKsetPIN", "OK+ROLE", "OKsetLED", "OK1200", "OK2400", "OK4800", "OK9600",
      "OK19200", "OK38400", "OK57600", "OK115200", "OK230400", "OK460800", "OK921600",
      "OK1382400", "NOT SUPPORT", "OK Odd", "OK Even", "OK None", "OKsetLENAME", "OKsetLEMTU",
      "OKsetLESADVUUID", "OKsetLESSERUUID", "OKsetLESWUUID", "OKsetLESRUUID",
      "OKsetLEMSCANUUID", "OKsetLEMSERUUID", "OKsetLEMWUUID", "OKsetLEMRUUID"};
  return std::find(acks.begin(), acks.end(), ack) != acks.end();
}

class SimBareExchange : public testing::TestWithParam<BareCase> {};

TEST_P(SimBareExchange, AnswersWithoutLineEnds) {
  const BareCase& c = GetParam();
  Module module = Fresh(c.model);
  Millis now{0};
  EXPECT_EQ(Bare(module, c.command, now), c.answer);
  bool changes = !c.key.empty();
  EXPECT_EQ(module.TakeChanged(), changes);
  if (changes) {
    EXPECT_EQ(module.values().at(std::string(c.key)), c.stored);
    EXPECT_TRUE(ToolKnowsAck(c.answer)) << c.answer;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sim, SimBareExchange,
    testing::Values(
        BareCase{"QM-32D", "AT+NAME?", "+NAME:QM-32D", "", ""},
        BareCase{"QM-32D", "AT+ADDR", "+ADDR:1234:56:a32d00", "", ""},
        // The version comes as bare text, without a keyword.
        BareCase{"QM-32D", "AT+VERSION", "QM32D-V1.4", "", ""},
        BareCase{"QM-32D", "AT+PIN?", "+PIN:0386", "", ""},
        BareCase{"QM-32D", "AT+ROLE?", "+ROLE:S", "", ""},
        BareCase{"QM-32D", "AT+BAUD?", "+BAUD:4", "", ""},
        BareCase{"QM-32D", "AT+LED?", "+LED:1", "", ""},
        BareCase{"QM-32D", "AT+LESADVUUID?", "+LESADVUUID:FFE0", "", ""},
        BareCase{"QM-32D", "AT+LESRUUID?", "+LESRUUID:FFE1", "", ""},
        BareCase{"QM-32D", "AT+LEMSERUUID?", "+LEMSERUUID:FFE0", "", ""},
        BareCase{"QM-32D", "AT+LEMWUUID?", "+LEMWUUID:FFE1", "", ""},
        BareCase{"QM-32", "AT+NAME?", "+NAME:QM-32", "", ""},
        BareCase{"QM-32", "AT+VERSION", "QM32-V1.2", "", ""},
        BareCase{"QM-32", "AT+ROLE?", "+ROLE:S", "", ""},
        BareCase{"QM-32", "AT+LESADVUUID?", "NOT SUPPORT", "", ""},
        BareCase{"QM-32D", "AT+NAMExyz", "OKsetname", "name", "xyz"},
        BareCase{"QM-32", "AT+NAMEBox 1", "OKsetname", "name", "Box 1"},
        BareCase{"QM-32D", "AT+NAME", "NOT SUPPORT", "", ""},
        BareCase{"QM-32D", "AT+PIN1234", "OKsetPIN", "pin", "1234"},
        BareCase{"QM-32", "AT+PIN12", "NOT SUPPORT", "", ""},
        BareCase{"QM-32D", "AT+ROLE=E", "OK+ROLE", "role", "E"},
        BareCase{"QM-32", "AT+ROLE=M", "OK+ROLE", "role", "M"},
        BareCase{"QM-32", "AT+ROLE=E", "NOT SUPPORT", "", ""},
        BareCase{"QM-32D", "AT+ROLE=0", "NOT SUPPORT", "", ""},
        BareCase{"QM-32D", "AT+LED0", "OKsetLED", "led", "0"},
        BareCase{"QM-32", "AT+LED1", "OKsetLED", "led", "1"},
        BareCase{"QM-32D", "AT+LED", "NOT SUPPORT", "", ""},
        BareCase{"QM-32D", "AT+BAUD1", "OK1200", "baud", "1"},
        BareCase{"QM-32D", "AT+BAUD4", "OK9600", "baud", "4"},
        BareCase{"QM-32", "AT+BAUD8", "OK115200", "baud", "8"},
        BareCase{"QM-32D", "AT+BAUD9", "NOT SUPPORT", "", ""},
        BareCase{"QM-32D", "AT+BAUD9600", "NOT SUPPORT", "", ""},
        // "AT+PIN…" is the PIN, "AT+P" with one letter the parity.
        BareCase{"QM-32D", "AT+PN", "OK None", "parity", "N"},
        BareCase{"QM-32D", "AT+PE", "OK Even", "parity", "E"},
        BareCase{"QM-32", "AT+PO", "OK Odd", "parity", "O"},
        BareCase{"QM-32", "AT+P0", "NOT SUPPORT", "", ""},
        BareCase{"QM-32D", "AT+LESADVUUID=FFF0", "OKsetLESADVUUID", "lesadvuuid", "FFF0"},
        BareCase{"QM-32D", "AT+LESSERUUID=FFF0", "OKsetLESSERUUID", "lesseruuid", "FFF0"},
        BareCase{"QM-32D", "AT+LESRUUID=FFF1", "OKsetLESRUUID", "lesruuid", "FFF1"},
        BareCase{"QM-32D", "AT+LESWUUID=FFF2", "OKsetLESWUUID", "leswuuid", "FFF2"},
        BareCase{"QM-32D", "AT+LEMSCANUUID=FFF0", "OKsetLEMSCANUUID", "lemscanuuid", "FFF0"},
        BareCase{"QM-32D", "AT+LEMSERUUID=FFF0", "OKsetLEMSERUUID", "lemseruuid", "FFF0"},
        BareCase{"QM-32D", "AT+LEMRUUID=FFF1", "OKsetLEMRUUID", "lemruuid", "FFF1"},
        BareCase{"QM-32D", "AT+LEMWUUID=FFF2", "OKsetLEMWUUID", "lemwuuid", "FFF2"},
        BareCase{"QM-32D", "AT+LESADVUUID=", "NOT SUPPORT", "", ""},
        BareCase{"QM-32", "AT+LESADVUUID=FFF0", "NOT SUPPORT", "", ""},
        BareCase{"QM-32D", "AT+RESET", "OK+RESET", "", ""},
        BareCase{"QM-32", "AT", "OK", "", ""},
        BareCase{"QM-32D", "AT+FOO", "NOT SUPPORT", "", ""},
        BareCase{"QM-32D", "AT+ADDR?", "NOT SUPPORT", "", ""},
        BareCase{"QM-32D", "AT+CLASS?", "NOT SUPPORT", "", ""},
        // A CRLF-dialect command is not a bare one.
        BareCase{"QM-32D", "AT+NAME?\r\n", "NOT SUPPORT", "", ""}));

TEST(SimBare, CommandEndsWhenTheInputRestsForThePause) {
  for (Millis pause : {Millis{30}, Millis{80}}) {
    SCOPED_TRACE(pause.count());
    const ModelDef& model = *FindModel("QM-32D");
    Module module(model, FactoryValues(model), pause);
    EXPECT_EQ(module.Receive("AT+PIN", Millis{0}), "");
    // A shorter gap joins the pieces: the value belongs to its key.
    EXPECT_EQ(module.Receive("5678", pause - Millis{1}), "");
    Millis complete = 2 * pause - Millis{1};
    EXPECT_EQ(module.NextDeadline(), complete);
    EXPECT_EQ(module.Advance(complete - Millis{1}), "");
    EXPECT_EQ(module.Advance(complete), "OKsetPIN");
    EXPECT_EQ(module.values().at("pin"), "5678");
    EXPECT_EQ(module.NextDeadline(), std::nullopt);
    EXPECT_EQ(module.Advance(complete + Millis{1000}), "");
  }
}

TEST(SimBare, BytesAfterAPauseFirstEndThePreviousCommand) {
  Module module = Fresh("QM-32");
  EXPECT_EQ(module.Receive("AT+LED?", Millis{0}), "");
  EXPECT_EQ(module.Receive("AT+PIN?", Millis{100}), "+LED:1");
  EXPECT_EQ(module.Advance(Millis{130}), "+PIN:0386");
}

TEST(SimBare, ResetAnswersOkThenIgnoresInputWhileRestarting) {
  Module module = Fresh("QM-32D");
  Millis now{0};
  EXPECT_EQ(Bare(module, "AT+RESET", now), "OK+RESET");
  // Completed at 30 ms; the restart lasts until 30 ms + the silence.
  Millis restarted = Millis{30} + Module::kResetSilence;
  EXPECT_EQ(module.Receive("AT", restarted - Millis{1}), "");
  EXPECT_EQ(module.Advance(restarted + Millis{100}), "");
  EXPECT_EQ(module.Receive("AT", restarted + Millis{200}), "");
  EXPECT_EQ(module.Advance(restarted + Millis{230}), "OK");
}

// Some modules answer a bare query as soon as they know it, and their reset
// with a plain "OK" at once; sets still end with the pause, since a value
// may go on.
TEST(SimBare, AtOnceAnswersQueriesAndTheResetWithoutThePause) {
  Module module = Fresh("QM-32D");
  module.AnswerAtOnce(true);
  EXPECT_EQ(module.Receive("AT+NAME?", Millis{0}), "+NAME:QM-32D");
  EXPECT_EQ(module.Receive("AT+VERSION", Millis{1000}), "QM32D-V1.4");
  EXPECT_EQ(module.Receive("AT+PIN", Millis{2000}), "");
  EXPECT_EQ(module.Receive("1234", Millis{2010}), "");
  EXPECT_EQ(module.Advance(Millis{2040}), "OKsetPIN");
  EXPECT_EQ(module.values().at("pin"), "1234");

  EXPECT_EQ(module.Receive("AT+RESET", Millis{3000}), "OK");
  EXPECT_EQ(module.Advance(Millis{3100}), "") << "nothing left to answer";
  EXPECT_EQ(module.Receive("AT+PIN?", Millis{3000} + Module::kResetSilence - Millis{1}), "")
      << "restarting";
  EXPECT_EQ(module.Receive("AT+PIN?", Millis{3000} + Module::kResetSilence), "+PIN:1234");
}

// ---- a module that refuses every set ------------------------------------

struct RefuseCase {
  std::string_view model;
  std::string_view command;  // CRLF commands with their line end
  std::string_view answer;
};

std::ostream& operator<<(std::ostream& os, const RefuseCase& c) {
  return os << c.model << " " << testing::PrintToString(std::string(c.command));
}

class SimRefusing : public testing::TestWithParam<RefuseCase> {};

TEST_P(SimRefusing, RefusesSetsInItsDialectAndStillAnswersTheRest) {
  const RefuseCase& c = GetParam();
  Module module = Fresh(c.model);
  module.RefuseSets(true);
  const Values before = module.values();
  Millis now{0};
  const std::string answer = module.model().dialect == Dialect::Crlf ? module.Receive(c.command, now)
                                                                     : Bare(module, c.command, now);
  EXPECT_EQ(answer, c.answer);
  EXPECT_FALSE(module.TakeChanged());
  EXPECT_EQ(module.values(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Sim, SimRefusing,
    testing::Values(RefuseCase{"QM-31D", "AT+NAME=Kiosk\r\n", "ERROR\r\n"},
                    RefuseCase{"VX-15", "AT+MBIND2=0011,22,334455\r\n", "ERROR\r\n"},
                    RefuseCase{"VX-60", "AT+HIDKEY1=abc\r\n", "ERROR\r\n"},
                    RefuseCase{"QM-31D", "AT+NAME?\r\n", "+NAME:QM-31D\r\nOK\r\n"},
                    RefuseCase{"QM-31", "AT+RESET\r\n", "OK\r\n"},
                    RefuseCase{"QM-32D", "AT+NAMEKiosk", "NOT SUPPORT"},
                    RefuseCase{"QM-32", "AT+PE", "NOT SUPPORT"},
                    RefuseCase{"QM-32D", "AT+PIN?", "+PIN:0386"}));

TEST(SimCrlf, NeedsNoTimeToCompleteACommand) {
  Module module = Fresh("QM-31");
  EXPECT_EQ(module.Receive("AT+LED?", Millis{0}), "");
  EXPECT_EQ(module.NextDeadline(), std::nullopt);
  EXPECT_EQ(module.Advance(Millis{10000}), "");
}

}  // namespace
}  // namespace tw::sim
