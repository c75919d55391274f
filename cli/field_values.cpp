// Fields in and out of the form's controls, and the values each field takes.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "cli/fields.h"
#include "ui/gbk.h"

namespace tw::cli {

std::optional<std::string> ValueInForm(const app::TForm1& form, const Field& field) {
  switch (field.kind) {
    case FieldKind::Text:
      return form.At(*field.control).Text();
    case FieldKind::Uart: {
      std::string value;
      for (design::ControlId control : UartControls()) value += (value.empty() ? "" : ",") + form.At(control).Text();
      return value;
    }
    case FieldKind::Role:
    case FieldKind::LinkMode:
      for (design::ControlId b : ChoiceButtons(field)) {
        if (form.As<ui::RadioButton>(b).Checked()) return ChoiceName(b);
      }
      return std::nullopt;
    case FieldKind::Led:
      return form.As<ui::CheckBox>(*field.control).Checked() ? "on" : "off";
  }
  return std::nullopt;
}

void PutInForm(app::TForm1& form, const Field& field, const std::string& value) {
  switch (field.kind) {
    case FieldKind::Text:
      form.At(*field.control).SetText(value);
      break;
    case FieldKind::Uart: {
      std::size_t start = 0;
      for (design::ControlId control : UartControls()) {
        const std::size_t comma = value.find(',', start);
        form.At(control).SetText(value.substr(start, comma - start));
        start = comma == std::string::npos ? value.size() : comma + 1;
      }
      break;
    }
    case FieldKind::Role:
    case FieldKind::LinkMode:
      for (design::ControlId b : ChoiceButtons(field)) {
        if (ChoiceName(b) == value) form.As<ui::RadioButton>(b).SetChecked(true);
      }
      break;
    case FieldKind::Led:
      form.As<ui::CheckBox>(*field.control).SetChecked(value == "on");
      break;
  }
}

void ClearInForm(app::TForm1& form, const Field& field) {
  switch (field.kind) {
    case FieldKind::Text:
      form.At(*field.control).SetText({});
      break;
    case FieldKind::Uart:
      for (design::ControlId control : UartControls()) form.At(control).SetText({});
      break;
    case FieldKind::Role:
    case FieldKind::LinkMode:
      for (design::ControlId b : ChoiceButtons(field)) form.As<ui::RadioButton>(b).SetChecked(false);
      break;
    case FieldKind::Led:
      break;
  }
}

namespace {

bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

bool AllOf(std::string_view s, int (*is)(int)) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [is](char c) { return is(static_cast<unsigned char>(c)) != 0; });
}

// Splits at every one of the separators.
std::vector<std::string_view> Parts(std::string_view s, std::string_view separators) {
  std::vector<std::string_view> parts;
  for (std::size_t at; (at = s.find_first_of(separators)) != std::string_view::npos; s.remove_prefix(at + 1)) {
    parts.push_back(s.substr(0, at));
  }
  parts.push_back(s);
  return parts;
}

bool HexOfLength(std::string_view s, std::size_t min, std::size_t max) {
  return s.size() >= min && s.size() <= max && AllOf(s, isxdigit);
}

bool AnyText(std::string_view) { return true; }
bool Digits(std::string_view s) { return AllOf(s, isdigit); }
bool Hex(std::string_view s) { return AllOf(s, isxdigit); }
bool Address(std::string_view s) {
  const auto p = Parts(s, ":,");
  return p.size() == 3 && HexOfLength(p[0], 1, 4) && HexOfLength(p[1], 1, 2) && HexOfLength(p[2], 1, 6);
}
bool Numbers(std::string_view s) {
  const auto p = Parts(s, ",");
  return p.size() == 3 && std::all_of(p.begin(), p.end(), [](std::string_view n) { return AllOf(n, isdigit); });
}
bool Uuid(std::string_view s) {
  if (HexOfLength(s, 4, 4) || HexOfLength(s, 32, 32)) return true;
  const auto p = Parts(s, "-");
  return p.size() == 5 && HexOfLength(p[0], 8, 8) && HexOfLength(p[1], 4, 4) && HexOfLength(p[2], 4, 4) &&
         HexOfLength(p[3], 4, 4) && HexOfLength(p[4], 12, 12);
}
bool BaudCode(std::string_view s) { return s.size() == 1 && Digits(s); }
bool Parity(std::string_view s) { return s == "N" || s == "E" || s == "O"; }

// What each syntax takes, and how the error puts it.
struct SyntaxRule {
  Syntax syntax;
  bool (*fits)(std::string_view value);
  const char* expected;
};
constexpr SyntaxRule kSyntaxRules[] = {
    {Syntax::Text, AnyText, "text"},
    {Syntax::Digits, Digits, "digits, for example 1234"},
    {Syntax::Hex, Hex, "hex digits, for example 1F00"},
    {Syntax::Address, Address, "an address NAP:UAP:LAP of 4, 2 and 6 hex digits, for example 0011:22:334455"},
    {Syntax::Numbers, Numbers, "three numbers with commas between, for example 2,1,30"},
    {Syntax::Uuid, Uuid, "a UUID of 4 or 32 hex digits, for example FFE0"},
    {Syntax::BaudCode, BaudCode, "one digit, the module's rate code, for example 4"},
    {Syntax::Parity, Parity, "N, E or O"},
};

const SyntaxRule& RuleOf(Syntax syntax) {
  for (const SyntaxRule& r : kSyntaxRules) {
    if (r.syntax == syntax) return r;
  }
  return kSyntaxRules[0];
}

// The UART value's parts past their length: a rate the port list offers (a
// module set to any other could not be spoken to again), then the stop bit
// and the parity codes.
std::string UartPartsWrong(const std::vector<std::string_view>& parts) {
  const auto& rates = DesignForm().ComboBoxBaudrate->Items();
  if (!Digits(parts[0]) || std::find(rates.begin(), rates.end(), parts[0]) == rates.end()) {
    std::string list;
    for (const std::string& r : rates) list += " " + r;
    return "rate " + Shown(parts[0]) + " is not one of the port's rates:" + list;
  }
  if (parts[1] != "0" && parts[1] != "1") return "stop bit must be 0 or 1";
  if (parts[2] != "0" && parts[2] != "1" && parts[2] != "2") return "parity must be 0, 1 or 2";
  return {};
}

}  // namespace

std::string Shown(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (IsControl(c)) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

std::string CheckValue(const ModelFields& model, const Field& field, const std::string& value) {
  auto tooLong = [](std::string_view v, std::size_t limit) {
    return "is " + std::to_string(v.size()) + " bytes long; the field takes at most " + std::to_string(limit);
  };
  if (value.empty()) return "has no value (leave the line out to keep the module's own)";
  if (const auto c = std::find_if(value.begin(), value.end(), IsControl); c != value.end()) {
    return "holds a control character (" + Shown({&*c, 1}) + "); a value is printable text";
  }
  switch (field.kind) {
    case FieldKind::Text: {
      if (value.size() > ValueLimit(*field.control)) return tooLong(value, ValueLimit(*field.control));
      const SyntaxRule& rule = RuleOf(field.syntax);
      if (!rule.fits(value)) return "'" + ui::Utf8FromGbk(value) + "' is not " + rule.expected;
      return {};
    }
    case FieldKind::Uart: {
      const std::vector<std::string_view> parts = Parts(value, ",");
      if (parts.size() != UartControls().size() ||
          std::any_of(parts.begin(), parts.end(), [](std::string_view p) { return p.empty(); })) {
        return "must be rate,stop bit,parity, for example 115200,1,0";
      }
      for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t limit = ValueLimit(UartControls()[i]);
        if (parts[i].size() > limit) return "part " + std::to_string(i + 1) + " " + tooLong(parts[i], limit);
      }
      return UartPartsWrong(parts);
    }
    case FieldKind::Role: {
      if (std::find(model.roles.begin(), model.roles.end(), value) != model.roles.end()) return {};
      std::string names;
      for (const std::string& r : model.roles) names += " " + r;
      return "'" + value + "' is not a role " + model.model->name + " can be set to; it takes:" + names;
    }
    case FieldKind::LinkMode: {
      const std::vector<std::string> names = LinkModeNames();
      if (std::find(names.begin(), names.end(), value) != names.end()) return {};
      std::string list;
      for (const std::string& n : names) list += " " + n;
      return "'" + value + "' is not a link mode; one of:" + list;
    }
    case FieldKind::Led:
      if (value == "on" || value == "off") return {};
      return "must be on or off";
  }
  return {};
}

}  // namespace tw::cli
