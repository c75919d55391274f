// Profiles as text: what a line means, and what is refused with which line.
#include "cli/profile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ui/gbk.h"

namespace tw::cli {
namespace {

struct ParseCase {
  std::string_view name;
  std::string text;
  // Parsed: every setting as key=value in UTF-8, in file order. Refused: a
  // part of the error.
  std::vector<std::string> settings;
  std::string_view error;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ProfileParse : public testing::TestWithParam<ParseCase> {};

// One run says every bad line, each on a line of its own, in file order;
// what a bad model stops is only what has to be checked against it.
TEST(ProfileParse, SaysEveryBadLineAtOnce) {
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"three bad lines", "model=QM-31D\nname Kiosk\npin=123456789\ncolour=red\nled=on\n",
       "line 2: not key=value: name Kiosk\nline 3: pin is 9 bytes long; the field takes at most 8\n"
       "line 4: unknown key 'colour'"},
      {"a malformed line and no model", "name Kiosk\npin=1\n",
       "line 1: not key=value: name Kiosk\nno model= line: a profile names the model it is for"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Profile profile;
    std::string error;
    EXPECT_FALSE(ParseProfile(c.text, profile, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST_P(ProfileParse, ReadsGoodLinesAndNamesTheLineOfABadOne) {
  const ParseCase& c = GetParam();
  Profile profile;
  std::string error;
  const bool ok = ParseProfile(c.text, profile, error);
  if (!c.error.empty()) {
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find(c.error), std::string::npos) << "error: " << error;
    return;
  }
  ASSERT_TRUE(ok) << error;
  std::vector<std::string> got;
  for (const Setting& s : profile.settings) got.push_back(std::string(s.field->key) + "=" + ui::Utf8FromGbk(s.value));
  EXPECT_EQ(got, c.settings);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ProfileParse,
    testing::Values(
        ParseCase{"GoodLines",
                  "# kiosk batch 7\n"
                  "model=QM-31D\n"
                  "\n"
                  "; a comment too\n"
                  "  name = Kiosk 7  \n"
                  "pin=1234\n"
                  "role=spp_master\n"
                  "link_mode=bind_device\n"
                  "led=off\n"
                  "uart=115200,1,0\n"
                  "bind_address=0011:22:334455\n"
                  "ble_slave_adv_uuid=FFF0\n",
                  {"name=Kiosk 7", "pin=1234", "role=spp_master", "link_mode=bind_device", "led=off",
                   "uart=115200,1,0", "bind_address=0011:22:334455", "ble_slave_adv_uuid=FFF0"}},
        ParseCase{"ModelLineNeedNotComeFirst", "name=A\nmodel=VX-15\nmbind3=0001:02:000003\n",
                  {"name=A", "mbind3=0001:02:000003"}},
        ParseCase{"CrLfLineEnds", "model=QM-32D\r\nname=Desk\r\nbaud=8\r\nparity=E\r\n",
                  {"name=Desk", "baud=8", "parity=E"}},
        ParseCase{"CrLfLineEndsKeepLineNumbers", "model=QM-32D\r\nname=Desk\r\nnmae=x\r\n", {}, "line 3: unknown key 'nmae'"},
        ParseCase{"ByteOrderMark", "\xEF\xBB\xBFmodel=QM-31\npin=0000\n", {"pin=0000"}},
        ParseCase{"GbkName", "model=VX-60\nname=蓝牙模块\n", {"name=蓝牙模块"}},
        ParseCase{"UnknownKey", "model=QM-31D\nname=A\nnmae=B\n", {}, "line 3: unknown key 'nmae'"},
        ParseCase{"NotKeyValue", "model=QM-31D\nname A\n", {}, "line 2: not key=value"},
        ParseCase{"MissingModel", "name=A\npin=1234\n", {}, "no model= line"},
        ParseCase{"UnknownModel", "model=QM-33\n", {}, "line 1: unknown model 'QM-33'"},
        ParseCase{"ModelNamesAreExact", "model=qm-31d\n", {}, "line 1: unknown model 'qm-31d'"},
        ParseCase{"SecondModel", "model=QM-31D\nmodel=QM-31\n", {}, "line 2: a second model="},
        ParseCase{"FieldTheModelHasNot", "model=QM-31\nble_slave_adv_uuid=FFF0\n", {}, "line 2: QM-31 has no ble_slave_adv_uuid"},
        ParseCase{"BareModelHasNoUart", "model=QM-32\nuart=9600,0,0\n", {}, "line 2: QM-32 has no uart"},
        ParseCase{"ReadOnlyField", "model=QM-31D\naddress=1234:56:abcdef\n", {}, "line 2: address cannot be written"},
        ParseCase{"SetTwice", "model=QM-31D\npin=1234\npin=4321\n", {}, "line 3: pin is set twice (first on line 2)"},
        ParseCase{"EmptyValue", "model=QM-31D\nname=\n", {}, "line 2: name has no value"},
        ParseCase{"LongerThanTheEdit", "model=QM-31D\npin=123456789\n", {}, "line 2: pin is 9 bytes long; the field takes at most 8"},
        ParseCase{"LongerThanAnAnswerCarries", "model=QM-31D\nname=" + std::string(50, 'n') + "\n", {},
                  "the field takes at most 49"},
        // Two bytes a character in GBK: 25 of them pass the limit of 49.
        ParseCase{"LimitCountsGbkBytes", "model=QM-31D\nname=蓝蓝蓝蓝蓝蓝蓝蓝蓝蓝蓝蓝蓝蓝蓝蓝蓝蓝蓝蓝蓝蓝蓝蓝蓝\n", {},
                  "is 50 bytes long"},
        ParseCase{"NotInGbk", "model=QM-31D\nname=Kiosk \xF0\x9F\x98\x80\n", {}, "line 2: name: the value is not UTF-8 text that GBK can hold"},
        ParseCase{"NotUtf8", "model=QM-31D\nname=\xC0\xB6\n", {}, "line 2: name: the value is not UTF-8"},
        ParseCase{"UartNeedsThreeParts", "model=QM-31D\nuart=115200,1\n", {}, "line 2: uart must be rate,stop bit,parity"},
        ParseCase{"UartPartTooLong", "model=QM-31D\nuart=115200,10,0\n", {}, "line 2: uart part 2 is 2 bytes long"},
        ParseCase{"RoleOfAnotherModel", "model=QM-31D\nrole=hid_slave\n", {}, "line 2: role 'hid_slave' is not a role QM-31D"},
        ParseCase{"UnknownLinkMode", "model=VX-15\nlink_mode=any\n", {}, "line 2: link_mode 'any' is not a link mode"},
        ParseCase{"LedIsOnOrOff", "model=QM-31\nled=1\n", {}, "line 2: led must be on or off"},
        // A control character would reach the wire: a CR ends the command
        // and makes the rest a second one.
        ParseCase{"CarriageReturnInAValue", "model=QM-31D\nname=Kiosk\rAT+PSWD=9999\npin=1234\n", {},
                  "line 2: name holds a control character (\\x0D)"},
        ParseCase{"NulInAValue", std::string("model=QM-31D\npin=1234\nname=Kio\0sk\n", 32), {},
                  "line 3: name holds a control character (\\x00)"},
        ParseCase{"EscapeInAValueIsNotEchoed", "model=VX-60\nname=\x1b[2JKiosk\n", {},
                  "line 2: name holds a control character (\\x1B)"},
        ParseCase{"TabInsideAValue", "model=QM-31\nname=A\tB\n", {}, "line 2: name holds a control character (\\x09)"},
        ParseCase{"EscapeInAKeyIsNotEchoed", "model=QM-31\nna\x1bme=A\n", {}, "line 2: unknown key 'na\\x1Bme'"},
        // Each field's form, from the one table.
        ParseCase{"UartRateNotARate", "model=QM-31D\nuart=fast,x,y\n", {}, "line 2: uart rate fast is not one of the port's rates"},
        ParseCase{"UartRateNotListed", "model=QM-31D\nuart=12345,1,0\n", {}, "line 2: uart rate 12345 is not one of"},
        ParseCase{"UartStopBit", "model=RZT-70\nuart=115200,2,0\n", {}, "line 2: uart stop bit must be 0 or 1"},
        ParseCase{"UartParity", "model=VX-15\nuart=9600,0,3\n", {}, "line 2: uart parity must be 0, 1 or 2"},
        ParseCase{"ClassIsHex", "model=QM-31D\nclass=zz\n", {}, "line 2: class 'zz' is not hex digits"},
        ParseCase{"InquiryCodeIsHex", "model=QM-31\ninquiry_access_code=9E8B3G\n", {}, "line 2: inquiry_access_code '9E8B3G' is not hex"},
        ParseCase{"BindAddressForm", "model=QM-31D\nbind_address=hello\n", {}, "line 2: bind_address 'hello' is not an address"},
        ParseCase{"BindAddressPartTooLong", "model=QM-31D\nbind_address=00112:22:334455\n", {}, "is not an address"},
        ParseCase{"MultiSppAddressForm", "model=VX-15\nmbind2=0011:22\n", {}, "line 2: mbind2 '0011:22' is not an address"},
        ParseCase{"InquiryModeIsThreeNumbers", "model=VX-60\ninquiry_access_mode=1,5\n", {},
                  "line 2: inquiry_access_mode '1,5' is not three numbers"},
        ParseCase{"PinIsDigits", "model=QM-32\npin=12a4\n", {}, "line 2: pin '12a4' is not digits"},
        ParseCase{"UuidIsHex", "model=QM-32D\nble_master_scan_uuid=FFG0\n", {}, "line 2: ble_master_scan_uuid 'FFG0' is not a UUID"},
        ParseCase{"UuidLength", "model=RZT-70\nble_slave_adv_uuid=FFE00\n", {}, "line 2: ble_slave_adv_uuid 'FFE00' is not a UUID"},
        ParseCase{"BaudCodeIsADigit", "model=QM-32D\nbaud=x\n", {}, "line 2: baud 'x' is not one digit"},
        ParseCase{"ParityLetter", "model=QM-32\nparity=X\n", {}, "line 2: parity 'X' is not N, E or O"},
        ParseCase{"EveryFormThatFits",
                  "model=VX-15\npin=0000\nclass=5a020c\ninquiry_access_code=9E8B33\nbind_address=1a:2:3b\n"
                  "inquiry_access_mode=1,5,48\nuart=921600,1,2\nmbind1=0011,22,334455\n",
                  {"pin=0000", "class=5a020c", "inquiry_access_code=9E8B33", "bind_address=1a:2:3b",
                   "inquiry_access_mode=1,5,48", "uart=921600,1,2", "mbind1=0011,22,334455"}},
        ParseCase{"DashedUuidWhereTheEditTakesIt", "model=VX-60\nble_slave_write_uuid=0000ffe1-0000-1000-8000-00805f9b34fb\n",
                  {"ble_slave_write_uuid=0000ffe1-0000-1000-8000-00805f9b34fb"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileGbk, NameGoesToTheFormAsGbkAndComesBackAsUtf8) {
  Profile profile;
  std::string error;
  ASSERT_TRUE(ParseProfile("model=VX-60\nname=蓝牙模块\n", profile, error)) << error;
  EXPECT_EQ(profile.settings.at(0).value, "\xC0\xB6\xD1\xC0\xC4\xA3\xBF\xE9");

  const std::string text = FormatProfile(*profile.model, {{profile.settings[0].field, profile.settings[0].value}}, {});
  EXPECT_EQ(text, "model=VX-60\nname=蓝牙模块\n");
  Profile again;
  ASSERT_TRUE(ParseProfile(text, again, error)) << error;
  EXPECT_EQ(again.settings.at(0).value, profile.settings[0].value);
}

TEST(ProfileFormat, ReadOnlyFieldsAndNotesBecomeCommentsThatParseAsNothing) {
  const protocol::ModelInfo& model = *protocol::FindModel("QM-31");
  const std::string text = FormatProfile(model,
                                         {{FindField("name"), "Lab"},
                                          {FindField("address"), "1234:56:a31000"},
                                          {FindField("uart"), "9600,0,0"}},
                                         {"read from somewhere"});
  EXPECT_EQ(text,
            "# read from somewhere\n"
            "# address=1234:56:a31000\n"
            "model=QM-31\n"
            "name=Lab\n"
            "uart=9600,0,0\n");
  Profile profile;
  std::string error;
  ASSERT_TRUE(ParseProfile(text, profile, error)) << error;
  EXPECT_EQ(profile.settings.size(), 2u);
}

}  // namespace
}  // namespace tw::cli
