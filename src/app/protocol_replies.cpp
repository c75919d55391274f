// The one place where the module's answers reach the form. An answer
// changes the form only while a question waits for it; anything else the
// module says is in the log and nowhere else.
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

bool TForm1::AwaitedByStep(const protocol::ModelInfo& model, const protocol::ReplyRow& row) const {
  if (ReadStep == kIdle || ReadStep == 0 || ReadStep > model.readList.size()) return false;
  return protocol::Answers(row.keyword, protocol::QueryKey(model.readList[ReadStep - 1]));
}

bool TForm1::TakeAsked(const protocol::ReplyRow& row) {
  const auto it = std::find(asked_.begin(), asked_.end(), &row);
  if (it == asked_.end()) return false;
  asked_.erase(it);
  return true;
}

void TForm1::ExpectAnswersTo(std::string_view command) {
  const protocol::ModelInfo* model = protocol::FindModel(ComboBoxModelNo->Text());
  if (!model) return;
  // A console text may hold several commands; each query among them counts.
  for (std::size_t at = command.find("AT+"); at != std::string_view::npos; at = command.find("AT+", at + 3)) {
    for (const protocol::ReplyRow* row : protocol::RowsAnswering(model->dialect, command.substr(at))) {
      if (std::find(asked_.begin(), asked_.end(), row) == asked_.end()) asked_.push_back(row);
    }
  }
}

void TForm1::MarkRead(const protocol::ReplyRow& row) {
  switch (row.rule) {
    case protocol::Rule::Uart:
      for (auto id : {design::ControlId::EditUartBaudrate, design::ControlId::EditUartStopBit,
                      design::ControlId::EditUartParityBit}) {
        notRead_[design::Index(id)] = false;
      }
      break;
    case protocol::Rule::Role:
      // The group was answered, whatever button the code checked.
      for (ui::Control* button : GroupBoxWorkRole->Children()) {
        if (const auto id = design::IdOf(button->Name())) notRead_[design::Index(*id)] = false;
      }
      break;
    case protocol::Rule::LinkMode:
      for (const protocol::Code& c : protocol::LinkModeTable()) notRead_[design::Index(c.control)] = false;
      break;
    case protocol::Rule::None:
      break;
    default:
      notRead_[design::Index(*row.target)] = false;
      break;
  }
}

void TForm1::ParseReply(const std::uint8_t* reply, int n) {
  const protocol::ModelInfo* model = protocol::FindModel(ComboBoxModelNo->Text());
  if (!model) return;

  for (const protocol::ReplyRow& row : protocol::ReplyTable(model->dialect)) {
    if (!link::StartsWith(reply, row.keyword)) continue;
    const int k = static_cast<int>(std::strlen(row.keyword));
    if (row.rule == protocol::Rule::None) {
      // An acknowledgement of the write-all step waiting for it.
      // Outside the sequences a refusal answers a question the finder put.
      if (row.refusal && ReadStep == kIdle && WriteStep == kIdle) finder_->Refused();
      if (row.then == protocol::Then::AdvanceWrite && WriteStep != kIdle) {
        if (row.refusal) {
          outcome_.Refused(WriteStep);
        } else {
          outcome_.Answered(WriteStep, &row);
        }
        AdvanceWriteAll();
      }
      return;
    }
    const bool byStep = AwaitedByStep(*model, row);
    // A late answer to a query given up, or text nobody asked for.
    if (!byStep && !TakeAsked(row)) return;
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
    MarkRead(row);
    if (!byStep && row.target) finder_->Heard(*row.target);
    const std::size_t length = static_cast<std::size_t>(std::max(0, n - k));
    if (byStep) {
      outcome_.Answered(ReadStep, &row, Value(reply + k, n - k), length);
    } else if (outcome_.Kind() == protocol::Sequence::ReadAll && outcome_.Current() > 0 &&
               outcome_.Current() <= model->readList.size() &&
               protocol::Answers(row.keyword, protocol::QueryKey(model->readList[outcome_.Current() - 1]))) {
      // The rest of the answers to the last query, after the first ended it.
      outcome_.Answered(outcome_.Current(), &row, Value(reply + k, n - k), length);
    }
    if (byStep && row.then == protocol::Then::AdvanceRead) AdvanceReadAll();
    return;
  }

  // A version that comes without its keyword.
  if (ReadStep == protocol::kVersionStep) {
    EditApplicationVersion->SetText(Value(reply, n));
    notRead_[design::Index(design::ControlId::EditApplicationVersion)] = false;
    outcome_.Answered(ReadStep, nullptr, Value(reply, n), static_cast<std::size_t>(n));
    AdvanceReadAll();
  }
}

}  // namespace tw::app
