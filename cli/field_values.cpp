// Fields in and out of the form's controls, and the values each field takes.
#include <algorithm>

#include "cli/fields.h"

namespace tw::cli {

std::optional<std::string> ValueInForm(const app::TForm1& form, const Field& field) {
  switch (field.kind) {
    case FieldKind::Text:
      return form.Find(field.control)->Text();
    case FieldKind::Uart: {
      std::string value;
      for (const char* control : UartControls()) value += (value.empty() ? "" : ",") + form.Find(control)->Text();
      return value;
    }
    case FieldKind::Role:
    case FieldKind::LinkMode:
      for (const std::string& b : ChoiceButtons(field)) {
        if (form.FindAs<ui::RadioButton>(b)->Checked()) return ChoiceName(b);
      }
      return std::nullopt;
    case FieldKind::Led:
      return form.FindAs<ui::CheckBox>(field.control)->Checked() ? "on" : "off";
  }
  return std::nullopt;
}

void PutInForm(app::TForm1& form, const Field& field, const std::string& value) {
  switch (field.kind) {
    case FieldKind::Text:
      form.Find(field.control)->SetText(value);
      break;
    case FieldKind::Uart: {
      std::size_t start = 0;
      for (const char* control : UartControls()) {
        const std::size_t comma = value.find(',', start);
        form.Find(control)->SetText(value.substr(start, comma - start));
        start = comma == std::string::npos ? value.size() : comma + 1;
      }
      break;
    }
    case FieldKind::Role:
    case FieldKind::LinkMode:
      for (const std::string& b : ChoiceButtons(field)) {
        if (ChoiceName(b) == value) form.FindAs<ui::RadioButton>(b)->SetChecked(true);
      }
      break;
    case FieldKind::Led:
      form.FindAs<ui::CheckBox>(field.control)->SetChecked(value == "on");
      break;
  }
}

void ClearInForm(app::TForm1& form, const Field& field) {
  switch (field.kind) {
    case FieldKind::Text:
      form.Find(field.control)->SetText({});
      break;
    case FieldKind::Uart:
      for (const char* control : UartControls()) form.Find(control)->SetText({});
      break;
    case FieldKind::Role:
    case FieldKind::LinkMode:
      for (const std::string& b : ChoiceButtons(field)) form.FindAs<ui::RadioButton>(b)->SetChecked(false);
      break;
    case FieldKind::Led:
      break;
  }
}

std::string CheckValue(const ModelFields& model, const Field& field, const std::string& value) {
  auto tooLong = [](std::string_view v, std::size_t limit) {
    return "is " + std::to_string(v.size()) + " bytes long; the field takes at most " + std::to_string(limit);
  };
  if (value.empty()) return "has no value (leave the line out to keep the module's own)";
  switch (field.kind) {
    case FieldKind::Text:
      if (value.size() > ValueLimit(field.control)) return tooLong(value, ValueLimit(field.control));
      return {};
    case FieldKind::Uart: {
      std::vector<std::string_view> parts;
      std::string_view rest = value;
      for (std::size_t comma; (comma = rest.find(',')) != std::string_view::npos; rest.remove_prefix(comma + 1)) {
        parts.push_back(rest.substr(0, comma));
      }
      parts.push_back(rest);
      if (parts.size() != UartControls().size() ||
          std::any_of(parts.begin(), parts.end(), [](std::string_view p) { return p.empty(); })) {
        return "must be rate,stop bit,parity, for example 115200,1,0";
      }
      for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t limit = ValueLimit(UartControls()[i]);
        if (parts[i].size() > limit) return "part " + std::to_string(i + 1) + " " + tooLong(parts[i], limit);
      }
      return {};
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
