// What each simulated module model knows: its dialect, its settings, the
// values it leaves the factory with and the values it accepts.
//
// Written apart from the application's own command tables on purpose: a
// second, independent reading of the command set catches faults in the first.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tw::sim {

enum class Dialect { Crlf, Bare };

// Settings and commands come in groups; a model has a group entirely or not
// at all.
enum Group : unsigned {
  kCore = 1u << 0,      // name, address, version, PIN, role, LED
  kClassic = 1u << 1,   // class, IAC, link mode, bind, inquiry mode, state, UART
  kBle = 1u << 2,       // the eight BLE UUIDs
  kMulti = 1u << 3,     // five Multi-SPP bind addresses, link information
  kPio = 1u << 4,       // seven PIO HID command slots
  kBareUart = 1u << 5,  // one-character baud code and parity letter
  kHid = 1u << 6,       // binary HID frames among the commands; no settings
};

struct ModelDef {
  std::string_view name;
  Dialect dialect;
  unsigned groups;
  std::string_view roles;  // role codes a set command may carry
  // Factory values that differ from model to model.
  std::string_view address;
  std::string_view version;
  std::string_view role;
  std::string_view deviceClass;
  std::string_view inquiryMode;
  std::string_view linkMode;
};

// How a value is checked before it is stored.
enum class Rule {
  ReadOnly,
  Name,         // 1..32 bytes, no control characters
  Pin,          // 4..16 decimal digits
  Role,         // one of the model's role codes
  Hex,          // 1..6 hex digits (class of device, access code)
  LinkMode,     // 0, 1 or 2
  Address,      // NAP,UAP,LAP in hex, comma-separated on the wire
  InquiryMode,  // three decimal numbers, comma-separated
  Led,          // 0 or 1
  Uart,         // baud,stop,parity
  Uuid,         // 4 or 32 hex digits, or the dashed 36-character form
  BaudCode,     // 1..8
  Parity,       // N, E or O
  Free,         // anything (PIO slots hold opaque text)
};

struct SettingDef {
  std::string_view id;  // key in the state file
  Group group;
  Rule rule;
  // CRLF dialect: "AT+<key>?" / "+<key>:" / "AT+<key>=". Empty: not there.
  std::string_view crlfKey;
  // Bare dialect. Empty query: not queryable; empty reply: the value alone;
  // empty set: read-only; empty ack: derived from the value.
  std::string_view bareQuery;
  std::string_view bareReply;
  std::string_view bareSet;
  std::string_view bareAck;
  std::string_view factory;  // unless the model gives its own
};

using Values = std::map<std::string, std::string, std::less<>>;

std::span<const ModelDef> AllModels();
const ModelDef* FindModel(std::string_view name);
std::span<const SettingDef> AllSettings();

// True when the model has the setting in its own dialect.
bool HasSetting(const ModelDef& model, const SettingDef& setting);

// Every setting of the model with its factory value.
Values FactoryValues(const ModelDef& model);

// The stored form of a value the module received, or nothing when the
// module refuses it. Addresses arrive with commas and are kept with colons.
std::optional<std::string> AcceptValue(const ModelDef& model, Rule rule,
                                       std::string_view value);

// The rate a bare-dialect baud code stands for, or 0.
int BaudOfCode(std::string_view code);

// A module that listens at `baud` says so when asked: the rate of its UART
// setting (CRLF), or its baud code (bare) where one stands for that rate.
void ListenAt(Values& values, int baud);

}  // namespace tw::sim
