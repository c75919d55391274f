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

using protocol::IsControl;
using protocol::ValueFault;

std::string TooLong(const ValueFault& f) {
  return "is " + std::to_string(f.length) + " bytes long; the field takes at most " + std::to_string(f.limit);
}

// The UART value's parts past their control characters and length: a rate
// the port list offers, then the stop bit and the parity codes.
std::string UartWrong(const ValueFault& f, const std::vector<std::string_view>& parts) {
  switch (f.kind) {
    case ValueFault::Kind::TooLong:
      return "part " + std::to_string(f.part + 1) + " " + TooLong(f);
    case ValueFault::Kind::Rate: {
      std::string list;
      for (std::string_view r : protocol::PortRates()) list += " " + std::string(r);
      return "rate " + Shown(parts[0]) + " is not one of the port's rates:" + list;
    }
    case ValueFault::Kind::StopBit:
      return "stop bit must be 0 or 1";
    case ValueFault::Kind::Parity:
      return "parity must be 0, 1 or 2";
    default:
      return {};
  }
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
  if (value.empty()) return "has no value (leave the line out to keep the module's own)";
  if (const auto c = std::find_if(value.begin(), value.end(), IsControl); c != value.end()) {
    return "holds a control character (" + Shown({&*c, 1}) + "); a value is printable text";
  }
  switch (field.kind) {
    case FieldKind::Text: {
      const ValueFault f = protocol::CheckText(*field.control, value);
      if (f.kind == ValueFault::Kind::TooLong) return TooLong(f);
      if (f) return "'" + ui::Utf8FromGbk(value) + "' is not " + protocol::ExpectedOf(f.syntax).english;
      return {};
    }
    case FieldKind::Uart: {
      const std::vector<std::string_view> parts = protocol::SplitAt(value, ",");
      if (parts.size() != UartControls().size() ||
          std::any_of(parts.begin(), parts.end(), [](std::string_view p) { return p.empty(); })) {
        return "must be rate,stop bit,parity, for example 115200,1,0";
      }
      return UartWrong(protocol::CheckUart(std::span<const std::string_view, 3>(parts.data(), 3)), parts);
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
