// The one place where the module's answers reach the form.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/main_form.h"
#include "protocol/catalogue.h"

namespace tw::app {

namespace {

// A value as the form receives it: at most kValueMax bytes, ended early by
// a zero byte, as a fixed value buffer would hold it.
std::string Value(const std::uint8_t* bytes, int count) {
  if (count <= 0) return {};
  std::size_t n = std::min<std::size_t>(count, protocol::kValueMax);
  const auto* text = reinterpret_cast<const char*>(bytes);
  return std::string(text, strnlen(text, n));
}

// One character at `pos` of a reply of `n` bytes; empty past its end.
std::string CharAt(const std::uint8_t* reply, int n, int pos) {
  return pos < n ? Value(reply + pos, 1) : std::string();
}

}  // namespace

void TForm1::ParseReply(const std::uint8_t* reply, int n) {
  const protocol::ModelInfo* model = protocol::FindModel(ComboBoxModelNo->Text());
  if (!model) return;

  for (const protocol::ReplyRow& row : protocol::ReplyTable(model->dialect)) {
    if (!link::StartsWith(reply, row.keyword)) continue;
    const int k = static_cast<int>(std::strlen(row.keyword));
    ui::Control* target = row.target ? &At(*row.target) : nullptr;
    switch (row.rule) {
      case protocol::Rule::Text:
        target->SetText(Value(reply + k, n - k));
        break;
      case protocol::Rule::OneChar:
        target->SetText(CharAt(reply, n, k));
        break;
      case protocol::Rule::Role: {
        for (design::ControlId id : protocol::RoleButtonsCleared()) As<ui::RadioButton>(id).SetChecked(false);
        for (const protocol::Code& code : model->roleCodes) {
          if (reply[k] == static_cast<std::uint8_t>(code.text[0])) As<ui::RadioButton>(code.control).SetChecked(true);
        }
        break;
      }
      case protocol::Rule::LinkMode: {
        for (const protocol::Code& code : protocol::LinkModeTable()) {
          As<ui::RadioButton>(code.control).SetChecked(false);
        }
        for (const protocol::Code& code : protocol::LinkModeTable()) {
          if (reply[k] == static_cast<std::uint8_t>(code.text[0])) As<ui::RadioButton>(code.control).SetChecked(true);
        }
        break;
      }
      case protocol::Rule::Led:
        if (reply[k] == '1') CheckBoxLedEnable->SetChecked(true);
        if (reply[k] == '0') CheckBoxLedEnable->SetChecked(false);
        break;
      case protocol::Rule::Uart: {
        const std::uint8_t* value = reply + k;
        const int length = std::max(0, n - k);
        const auto* comma = static_cast<const std::uint8_t*>(std::memchr(value, ',', length));
        if (!comma) {
          // No separator: the whole value is the rate, the rest is unknown.
          EditUartBaudrate->SetText(Value(value, length));
          EditUartStopBit->SetText({});
          EditUartParityBit->SetText({});
          break;
        }
        const int c = static_cast<int>(comma - reply);
        EditUartBaudrate->SetText(Value(value, c - k));
        EditUartStopBit->SetText(CharAt(reply, n, c + 1));
        EditUartParityBit->SetText(CharAt(reply, n, c + 3));
        break;
      }
      case protocol::Rule::None:
        break;
    }
    if (row.then == protocol::Then::AdvanceRead) AdvanceReadAll();
    if (row.then == protocol::Then::AdvanceWrite) AdvanceWriteAll();
    return;
  }

  // A version that comes without its keyword.
  if (ReadStep == protocol::kVersionStep) {
    EditApplicationVersion->SetText(Value(reply, n));
    AdvanceReadAll();
  }
}

}  // namespace tw::app
