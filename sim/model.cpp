#include "sim/model.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tw::sim {
namespace {

// What every CRLF-dialect model has.
constexpr unsigned kClassicModule = kCore | kClassic;

// The role codes are those a write of the whole configuration can send to
// each model, so a module refuses what its own panel cannot offer.
constexpr std::array kModels{
    ModelDef{"QM-31D", Dialect::Crlf, kClassicModule | kBle, "01234567",
             "1234:56:a31d00", "QM31D-V2.3", "0", "1F00", "2,1,30", "1"},
    ModelDef{"QM-32D", Dialect::Bare, kCore | kBle | kBareUart, "SME",
             "1234:56:a32d00", "QM32D-V1.4", "S", "", "", ""},
    ModelDef{"QM-31", Dialect::Crlf, kClassicModule, "012",
             "1234:56:a31000", "QM31-V2.0", "0", "1F00", "2,1,30", "1"},
    ModelDef{"QM-32", Dialect::Bare, kCore | kBareUart, "SM",
             "1234:56:a32000", "QM32-V1.2", "S", "", "", ""},
    ModelDef{"RZT-70", Dialect::Crlf, kClassicModule | kBle | kHid, "01234567AB",
             "1234:56:b70000", "RZT70-V3.1", "0", "0540", "2,1,30", "1"},
    ModelDef{"VX-15", Dialect::Crlf, kClassicModule | kMulti, "0123456789",
             "1234:56:c15000", "VX15-V1.6", "9", "1F00", "2,10,30", "0"},
    ModelDef{"VX-60", Dialect::Crlf, kClassicModule | kBle | kPio | kHid,
             "01234567AB", "1234:56:c60000", "VX60-V2.2", "A", "0540",
             "2,1,30", "1"},
};

// HID frames are read on the CRLF receive path only.
static_assert(std::none_of(kModels.begin(), kModels.end(), [](const ModelDef& m) {
  return m.dialect == Dialect::Bare && (m.groups & kHid) != 0;
}));

constexpr std::string_view kNoAddress = "0000:00:000000";

// clang-format off
constexpr std::array kSettings{
    //         id            group      rule               CRLF key       bare query         bare reply        bare set           bare ack             factory
    SettingDef{"name",       kCore,     Rule::Name,        "NAME",        "AT+NAME?",        "+NAME:",         "AT+NAME",         "OKsetname",         ""},
    SettingDef{"addr",       kCore,     Rule::ReadOnly,    "ADDR",        "AT+ADDR",         "+ADDR:",         "",                "",                  ""},
    SettingDef{"version",    kCore,     Rule::ReadOnly,    "VERSION",     "AT+VERSION",      "",               "",                "",                  ""},
    SettingDef{"pin",        kCore,     Rule::Pin,         "PSWD",        "AT+PIN?",         "+PIN:",          "AT+PIN",          "OKsetPIN",          "0386"},
    SettingDef{"role",       kCore,     Rule::Role,        "ROLE",        "AT+ROLE?",        "+ROLE:",         "AT+ROLE=",        "OK+ROLE",           ""},
    SettingDef{"led",        kCore,     Rule::Led,         "LED",         "AT+LED?",         "+LED:",          "AT+LED",          "OKsetLED",          "1"},
    SettingDef{"class",      kClassic,  Rule::Hex,         "CLASS",       "", "", "", "",                                                                ""},
    SettingDef{"iac",        kClassic,  Rule::Hex,         "IAC",         "", "", "", "",                                                                "9E8B33"},
    SettingDef{"cmode",      kClassic,  Rule::LinkMode,    "CMODE",       "", "", "", "",                                                                ""},
    SettingDef{"bind",       kClassic,  Rule::Address,     "BIND",        "", "", "", "",                                                                kNoAddress},
    SettingDef{"inqm",       kClassic,  Rule::InquiryMode, "INQM",        "", "", "", "",                                                                ""},
    SettingDef{"state",      kClassic,  Rule::ReadOnly,    "STATE",       "", "", "", "",                                                                "0"},
    SettingDef{"uart",       kClassic,  Rule::Uart,        "UART",        "", "", "", "",                                                                "9600,0,0"},
    SettingDef{"baud",       kBareUart, Rule::BaudCode,    "",            "AT+BAUD?",        "+BAUD:",         "AT+BAUD",         "",                  "4"},
    SettingDef{"parity",     kBareUart, Rule::Parity,      "",            "",                "",               "AT+P",            "",                  "N"},
    SettingDef{"lesadvuuid", kBle,      Rule::Uuid,        "LESADVUUID",  "AT+LESADVUUID?",  "+LESADVUUID:",   "AT+LESADVUUID=",  "OKsetLESADVUUID",   "FFE0"},
    SettingDef{"lesseruuid", kBle,      Rule::Uuid,        "LESSERUUID",  "AT+LESSERUUID?",  "+LESSERUUID:",   "AT+LESSERUUID=",  "OKsetLESSERUUID",   "FFE0"},
    SettingDef{"lesruuid",   kBle,      Rule::Uuid,        "LESRUUID",    "AT+LESRUUID?",    "+LESRUUID:",     "AT+LESRUUID=",    "OKsetLESRUUID",     "FFE1"},
    SettingDef{"leswuuid",   kBle,      Rule::Uuid,        "LESWUUID",    "AT+LESWUUID?",    "+LESWUUID:",     "AT+LESWUUID=",    "OKsetLESWUUID",     "FFE1"},
    SettingDef{"lemscanuuid",kBle,      Rule::Uuid,        "LEMSCANUUID", "AT+LEMSCANUUID?", "+LEMSCANUUID:",  "AT+LEMSCANUUID=", "OKsetLEMSCANUUID",  "FFE0"},
    SettingDef{"lemseruuid", kBle,      Rule::Uuid,        "LEMSERUUID",  "AT+LEMSERUUID?",  "+LEMSERUUID:",   "AT+LEMSERUUID=",  "OKsetLEMSERUUID",   "FFE0"},
    SettingDef{"lemruuid",   kBle,      Rule::Uuid,        "LEMRUUID",    "AT+LEMRUUID?",    "+LEMRUUID:",     "AT+LEMRUUID=",    "OKsetLEMRUUID",     "FFE1"},
    SettingDef{"lemwuuid",   kBle,      Rule::Uuid,        "LEMWUUID",    "AT+LEMWUUID?",    "+LEMWUUID:",     "AT+LEMWUUID=",    "OKsetLEMWUUID",     "FFE1"},
    SettingDef{"mbind1",     kMulti,    Rule::Address,     "MBIND1",      "", "", "", "",                                                                kNoAddress},
    SettingDef{"mbind2",     kMulti,    Rule::Address,     "MBIND2",      "", "", "", "",                                                                kNoAddress},
    SettingDef{"mbind3",     kMulti,    Rule::Address,     "MBIND3",      "", "", "", "",                                                                kNoAddress},
    SettingDef{"mbind4",     kMulti,    Rule::Address,     "MBIND4",      "", "", "", "",                                                                kNoAddress},
    SettingDef{"mbind5",     kMulti,    Rule::Address,     "MBIND5",      "", "", "", "",                                                                kNoAddress},
    SettingDef{"hidkey1",    kPio,      Rule::Free,        "HIDKEY1",     "", "", "", "",                                                                ""},
    SettingDef{"hidkey2",    kPio,      Rule::Free,        "HIDKEY2",     "", "", "", "",                                                                ""},
    SettingDef{"hidkey3",    kPio,      Rule::Free,        "HIDKEY3",     "", "", "", "",                                                                ""},
    SettingDef{"hidkey4",    kPio,      Rule::Free,        "HIDKEY4",     "", "", "", "",                                                                ""},
    SettingDef{"hidkey5",    kPio,      Rule::Free,        "HIDKEY5",     "", "", "", "",                                                                ""},
    SettingDef{"hidkey6",    kPio,      Rule::Free,        "HIDKEY6",     "", "", "", "",                                                                ""},
    SettingDef{"hidkey7",    kPio,      Rule::Free,        "HIDKEY7",     "", "", "", "",                                                                ""},
};
// clang-format on

constexpr std::array kBaudCodes{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr std::array kUartRates{1200,   2400,   4800,   9600,   19200,  38400,
                                57600,  115200, 230400, 460800, 921600, 1382400};

bool AllOf(std::string_view s, int (*pred)(int)) {
  return std::all_of(s.begin(), s.end(),
                     [pred](char c) { return pred(static_cast<unsigned char>(c)) != 0; });
}

bool IsHex(std::string_view s, std::size_t min, std::size_t max) {
  return s.size() >= min && s.size() <= max && AllOf(s, isxdigit);
}

bool IsDecimal(std::string_view s, std::size_t min, std::size_t max) {
  return s.size() >= min && s.size() <= max && AllOf(s, isdigit);
}

// Splits at every comma; "a,,b" gives three fields.
std::array<std::string_view, 4> SplitCommas(std::string_view s, std::size_t& count) {
  std::array<std::string_view, 4> fields{};
  count = 0;
  while (count < fields.size()) {
    std::size_t comma = s.find(',');
    fields[count++] = s.substr(0, comma);
    if (comma == std::string_view::npos) return fields;
    s.remove_prefix(comma + 1);
  }
  count = fields.size() + 1;  // too many fields
  return fields;
}

bool IsUuid(std::string_view s) {
  if (IsHex(s, 4, 4) || IsHex(s, 32, 32)) return true;
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

}  // namespace

std::span<const ModelDef> AllModels() { return kModels; }

const ModelDef* FindModel(std::string_view name) {
  for (const ModelDef& m : kModels) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

std::span<const SettingDef> AllSettings() { return kSettings; }

bool HasSetting(const ModelDef& model, const SettingDef& setting) {
  if ((model.groups & setting.group) == 0) return false;
  return model.dialect == Dialect::Crlf ? !setting.crlfKey.empty()
                                        : !(setting.bareQuery.empty() && setting.bareSet.empty());
}

Values FactoryValues(const ModelDef& model) {
  Values values;
  for (const SettingDef& s : kSettings) {
    if (HasSetting(model, s)) values[std::string(s.id)] = s.factory;
  }
  const std::pair<std::string_view, std::string_view> own[] = {
      {"name", model.name},         {"addr", model.address},
      {"version", model.version},   {"role", model.role},
      {"class", model.deviceClass}, {"inqm", model.inquiryMode},
      {"cmode", model.linkMode},
  };
  for (const auto& [id, value] : own) {
    auto it = values.find(id);
    if (it != values.end()) it->second = value;
  }
  return values;
}

std::optional<std::string> AcceptValue(const ModelDef& model, Rule rule,
                                       std::string_view value) {
  std::size_t n = 0;
  switch (rule) {
    case Rule::ReadOnly:
      return std::nullopt;
    case Rule::Name: {
      bool printable = std::all_of(value.begin(), value.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u != 0x7F;  // GBK bytes (0x80 and up) are fine
      });
      if (value.empty() || value.size() > 32 || !printable) return std::nullopt;
      break;
    }
    case Rule::Pin:
      if (!IsDecimal(value, 4, 16)) return std::nullopt;
      break;
    case Rule::Role:
      if (value.size() != 1 || model.roles.find(value[0]) == std::string_view::npos)
        return std::nullopt;
      break;
    case Rule::Hex:
      if (!IsHex(value, 1, 6)) return std::nullopt;
      break;
    case Rule::LinkMode:
      if (value != "0" && value != "1" && value != "2") return std::nullopt;
      break;
    case Rule::Address: {
      auto f = SplitCommas(value, n);
      if (n != 3 || !IsHex(f[0], 1, 4) || !IsHex(f[1], 1, 2) || !IsHex(f[2], 1, 6))
        return std::nullopt;
      std::string stored(value);
      std::replace(stored.begin(), stored.end(), ',', ':');
      return stored;
    }
    case Rule::InquiryMode: {
      auto f = SplitCommas(value, n);
      if (n != 3 || !IsDecimal(f[0], 1, 5) || !IsDecimal(f[1], 1, 5) || !IsDecimal(f[2], 1, 5))
        return std::nullopt;
      break;
    }
    case Rule::Led:
      if (value != "0" && value != "1") return std::nullopt;
      break;
    case Rule::Uart: {
      auto f = SplitCommas(value, n);
      if (n != 3 || !IsDecimal(f[0], 1, 7)) return std::nullopt;
      int rate = std::stoi(std::string(f[0]));
      if (std::find(kUartRates.begin(), kUartRates.end(), rate) == kUartRates.end())
        return std::nullopt;
      if ((f[1] != "0" && f[1] != "1") || (f[2] != "0" && f[2] != "1" && f[2] != "2"))
        return std::nullopt;
      break;
    }
    case Rule::Uuid:
      if (!IsUuid(value)) return std::nullopt;
      break;
    case Rule::BaudCode:
      if (BaudOfCode(value) == 0) return std::nullopt;
      break;
    case Rule::Parity:
      if (value != "N" && value != "E" && value != "O") return std::nullopt;
      break;
    case Rule::Free:
      break;
  }
  return std::string(value);
}

void ListenAt(Values& values, int baud) {
  if (auto uart = values.find("uart"); uart != values.end()) {
    const std::size_t comma = uart->second.find(',');
    uart->second = std::to_string(baud) + (comma == std::string::npos ? ",0,0" : uart->second.substr(comma));
  }
  if (auto code = values.find("baud"); code != values.end()) {
    for (std::size_t i = 0; i < kBaudCodes.size(); ++i) {
      if (kBaudCodes[i] == baud) code->second = std::string(1, static_cast<char>('1' + i));
    }
  }
}

int BaudOfCode(std::string_view code) {
  if (code.size() != 1 || code[0] < '1' || code[0] > '8') return 0;
  return kBaudCodes[static_cast<std::size_t>(code[0] - '1')];
}

}  // namespace tw::sim
