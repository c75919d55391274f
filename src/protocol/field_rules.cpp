#include "protocol/field_rules.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace tw::protocol {
namespace {

bool AllOf(std::string_view s, int (*is)(int)) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [is](char c) { return is(static_cast<unsigned char>(c)) != 0; });
}

bool HexOfLength(std::string_view s, std::size_t min, std::size_t max) {
  return s.size() >= min && s.size() <= max && AllOf(s, isxdigit);
}

bool AnyText(std::string_view) { return true; }
bool Digits(std::string_view s) { return AllOf(s, isdigit); }
bool Hex(std::string_view s) { return AllOf(s, isxdigit); }
bool Address(std::string_view s) {
  const auto p = SplitAt(s, ":,");
  return p.size() == 3 && HexOfLength(p[0], 1, 4) && HexOfLength(p[1], 1, 2) && HexOfLength(p[2], 1, 6);
}
bool Numbers(std::string_view s) {
  const auto p = SplitAt(s, ",");
  return p.size() == 3 && std::all_of(p.begin(), p.end(), [](std::string_view n) { return AllOf(n, isdigit); });
}
bool Uuid(std::string_view s) {
  if (HexOfLength(s, 4, 4) || HexOfLength(s, 32, 32)) return true;
  const auto p = SplitAt(s, "-");
  return p.size() == 5 && HexOfLength(p[0], 8, 8) && HexOfLength(p[1], 4, 4) && HexOfLength(p[2], 4, 4) &&
         HexOfLength(p[3], 4, 4) && HexOfLength(p[4], 12, 12);
}
bool BaudCode(std::string_view s) { return s.size() == 1 && Digits(s); }
bool Parity(std::string_view s) { return s == "N" || s == "E" || s == "O"; }

struct SyntaxRule {
  Syntax syntax;
  bool (*fits)(std::string_view value);
  Expected expected;
};
// clang-format off
constexpr SyntaxRule kSyntaxRules[] = {
    {Syntax::Text,     AnyText,  {"text", "文字"}},
    {Syntax::Digits,   Digits,   {"digits, for example 1234", "数字，例如 1234"}},
    {Syntax::Hex,      Hex,      {"hex digits, for example 1F00", "十六进制数字，例如 1F00"}},
    {Syntax::Address,  Address,  {"an address NAP:UAP:LAP of 4, 2 and 6 hex digits, for example 0011:22:334455",
                                  "NAP:UAP:LAP 形式的地址（4、2、6 位十六进制），例如 0011:22:334455"}},
    {Syntax::Numbers,  Numbers,  {"three numbers with commas between, for example 2,1,30",
                                  "逗号分隔的三个数字，例如 2,1,30"}},
    {Syntax::Uuid,     Uuid,     {"a UUID of 4 or 32 hex digits, for example FFE0",
                                  "4 位或 32 位十六进制的 UUID，例如 FFE0"}},
    {Syntax::BaudCode, BaudCode, {"one digit, the module's rate code, for example 4",
                                  "一位数字，即模块的波特率代码，例如 4"}},
    {Syntax::Parity,   Parity,   {"N, E or O", "N、E 或 O"}},
};
// clang-format on

const SyntaxRule& RuleOf(Syntax syntax) {
  for (const SyntaxRule& r : kSyntaxRules) {
    if (r.syntax == syntax) return r;
  }
  return kSyntaxRules[0];
}

ValueFault Fault(ValueFault::Kind kind, design::ControlId control) {
  ValueFault f;
  f.kind = kind;
  f.control = control;
  return f;
}

// Control characters, then the length.
ValueFault CheckBytes(design::ControlId control, std::string_view value) {
  if (const auto c = std::find_if(value.begin(), value.end(), IsControl); c != value.end()) {
    ValueFault f = Fault(ValueFault::Kind::ControlCharacter, control);
    f.character = *c;
    f.at = static_cast<std::size_t>(c - value.begin());
    return f;
  }
  if (value.size() > ValueLimit(control)) {
    ValueFault f = Fault(ValueFault::Kind::TooLong, control);
    f.length = value.size();
    f.limit = ValueLimit(control);
    return f;
  }
  return {};
}

}  // namespace

std::vector<std::string_view> SplitAt(std::string_view s, std::string_view separators) {
  std::vector<std::string_view> parts;
  for (std::size_t at; (at = s.find_first_of(separators)) != std::string_view::npos; s.remove_prefix(at + 1)) {
    parts.push_back(s.substr(0, at));
  }
  parts.push_back(s);
  return parts;
}

const Expected& ExpectedOf(Syntax syntax) { return RuleOf(syntax).expected; }

ValueFault CheckText(design::ControlId control, std::string_view value) {
  if (ValueFault f = CheckBytes(control, value)) return f;
  const Syntax syntax = SyntaxOf(control);
  if (!RuleOf(syntax).fits(value)) {
    ValueFault f = Fault(ValueFault::Kind::NotSyntax, control);
    f.syntax = syntax;
    return f;
  }
  return {};
}

ValueFault CheckUart(std::span<const std::string_view, 3> parts) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (ValueFault f = CheckBytes(design::kUartEdits[i], parts[i])) {
      f.part = i;
      return f;
    }
  }
  const auto rates = PortRates();
  if (!Digits(parts[0]) || std::find(rates.begin(), rates.end(), parts[0]) == rates.end()) {
    return Fault(ValueFault::Kind::Rate, design::kUartEdits[0]);
  }
  if (parts[1] != "0" && parts[1] != "1") {
    ValueFault f = Fault(ValueFault::Kind::StopBit, design::kUartEdits[1]);
    f.part = 1;
    return f;
  }
  if (parts[2] != "0" && parts[2] != "1" && parts[2] != "2") {
    ValueFault f = Fault(ValueFault::Kind::Parity, design::kUartEdits[2]);
    f.part = 2;
    return f;
  }
  return {};
}

}  // namespace tw::protocol
