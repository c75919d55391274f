// Read-all and write-all: one command at a time, each moved on by the
// module's answer or by the one-second time-out, whichever comes first.
// Each step is recorded in the outcome, which says at the end how it went.
#include <algorithm>
#include <string>

#include "app/main_form.h"
#include "app/sequence_results.h"
#include "protocol/catalogue.h"

namespace tw::app {

namespace {

// Both sequences restart their time-out at every step, so its next tick
// comes one whole interval after the step.
void Restart(ui::Timer* t) {
  t->SetEnabled(false);
  t->SetEnabled(true);
}

std::string Converted(const std::string& address) {
  std::string out = address.substr(0, std::min(address.size(), protocol::kConvertedAddressMax));
  std::replace(out.begin(), out.end(), ':', ',');
  return out;
}

}  // namespace

// ---------------------------------------------------------------- read-all

bool TForm1::ReadAllOffered() const {
  const protocol::ModelInfo* model = protocol::FindModel(ComboBoxModelNo->Text());
  return !model || !model->readList.empty();
}

void TForm1::ButtonReadAllInfoClick() {
  // While read-all runs its button is the way out of it.
  if (ReadStep != kIdle) return StopSequence();
  if (!RefreshPort()) return;
  if (!ReadAllOffered()) return;
  ButtonClearMemoClick();
  const protocol::ModelInfo* model = protocol::FindModel(ComboBoxModelNo->Text());
  outcome_ = model ? protocol::SequenceOutcome(protocol::Sequence::ReadAll, *model) : protocol::SequenceOutcome();
  asked_.clear();
  // Whatever the fields held before must not pass for the module's word.
  if (model) ClearAskedFields(*model);
  EnterBusyState();
  stopButton_ = ButtonReadAllInfo;
  stopButton_->SetEnabled(true);
  stopButton_->SetText(StopButtonCaption().In(ChosenLanguage()));
  TimerRead->SetEnabled(true);
  ReadStep = 0;
  AdvanceReadAll();
}

void TForm1::TimerReadTimer() {
  if (ReadStep != kIdle) outcome_.NotAnswered(ReadStep);
  AdvanceReadAll();
}

void TForm1::AdvanceReadAll() {
  if (ReadStep == kIdle) return;
  Restart(TimerRead);
  ++ReadStep;
  const protocol::ModelInfo* model = protocol::FindModel(ComboBoxModelNo->Text());
  // Without a model (or with one that has no list) the step sends nothing
  // and the sequence waits for a model that has one.
  if (!model || model->readList.empty()) return;
  if (outcome_.Result() == protocol::RunResult::None) outcome_ = {protocol::Sequence::ReadAll, *model};
  // A bare-dialect command has no line end of its own; the log gets one.
  const bool bare = model->dialect == link::Dialect::Bare;
  if (bare) LogText("\r\n", ui::clRed);
  const bool more = ReadStep <= model->readList.size();
  if (more) {
    if (SendText(model->readList[ReadStep - 1])) {
      outcome_.Sent(ReadStep);
    } else {
      outcome_.NothingSent(ReadStep);
    }
    ShowProgress();
  } else {
    // The last answer ended the list; what else that query brings (the rest
    // of VX-15's bind list) is still awaited.
    if (outcome_.ResultOf(ReadStep - 1) == protocol::StepResult::Answered) {
      const std::vector<const protocol::SequenceEvent*> answers = outcome_.Answers();
      for (const protocol::ReplyRow* row : protocol::RowsAnswering(model->dialect, model->readList.back())) {
        const bool taken =
            std::any_of(answers.begin(), answers.end(), [&](const protocol::SequenceEvent* e) { return e->row == row; });
        if (!taken) asked_.push_back(row);
      }
    }
    outcome_.Done();
  }
  if (bare) LogText("\r\n", ui::clRed);
  if (!more) EndSequences();
}

void TForm1::ClearAskedFields(const protocol::ModelInfo& model) {
  for (const char* query : model.readList) {
    for (const protocol::ReplyRow* row : protocol::RowsAnswering(model.dialect, query)) {
      switch (row->rule) {
        case protocol::Rule::Text:
        case protocol::Rule::OneChar:
          At(*row->target).SetText({});
          notRead_[design::Index(*row->target)] = true;
          break;
        case protocol::Rule::Uart:
          for (ui::Edit* e : {EditUartBaudrate, EditUartStopBit, EditUartParityBit}) e->SetText({});
          for (auto id : {design::ControlId::EditUartBaudrate, design::ControlId::EditUartStopBit,
                          design::ControlId::EditUartParityBit}) {
            notRead_[design::Index(id)] = true;
          }
          break;
        case protocol::Rule::Led:
          CheckBoxLedEnable->SetChecked(false);
          notRead_[design::Index(design::ControlId::CheckBoxLedEnable)] = true;
          break;
        case protocol::Rule::Role:
          for (ui::Control* c : GroupBoxWorkRole->Children()) {
            if (auto* button = dynamic_cast<ui::RadioButton*>(c)) button->SetChecked(false);
            if (const auto id = design::IdOf(c->Name())) notRead_[design::Index(*id)] = true;
          }
          break;
        case protocol::Rule::LinkMode:
          for (const protocol::Code& code : protocol::LinkModeTable()) {
            As<ui::RadioButton>(code.control).SetChecked(false);
            notRead_[design::Index(code.control)] = true;
          }
          break;
        case protocol::Rule::None:
          break;
      }
    }
  }
}

// ---------------------------------------------------------------- write-all

void TForm1::ButtonWriteAllInfoClick() {
  if (WriteStep != kIdle) return StopSequence();
  if (!CheckWriteValues()) return;
  if (!RefreshPort()) return;
  ButtonClearMemoClick();
  const protocol::ModelInfo* model = protocol::FindModel(ComboBoxModelNo->Text());
  outcome_ = model ? protocol::SequenceOutcome(protocol::Sequence::WriteAll, *model) : protocol::SequenceOutcome();
  EnterBusyState();
  stopButton_ = ButtonWriteAllInfo;
  stopButton_->SetEnabled(true);
  stopButton_->SetText(StopButtonCaption().In(ChosenLanguage()));
  TimerWrite->SetEnabled(true);
  WriteStep = 0;
  AdvanceWriteAll();
}

void TForm1::TimerWriteTimer() {
  if (WriteStep != kIdle) outcome_.NotAnswered(WriteStep);
  AdvanceWriteAll();
}

bool TForm1::LeftUnread(const protocol::WriteEntry& entry) const {
  bool any = false;
  for (const protocol::Piece& p : entry.pieces) {
    if (p.kind == protocol::Piece::Fixed) continue;
    if (!NotRead(p.control)) return false;
    any = true;
  }
  for (const protocol::Code& c : entry.choices) {
    if (!NotRead(c.control)) return false;
    any = true;
  }
  return any;
}

void TForm1::AdvanceWriteAll() {
  if (WriteStep == kIdle) return;
  Restart(TimerWrite);
  ++WriteStep;
  const protocol::ModelInfo* model = protocol::FindModel(ComboBoxModelNo->Text());
  if (!model) return;
  if (outcome_.Result() == protocol::RunResult::None) outcome_ = {protocol::Sequence::WriteAll, *model};
  auto skipped = [&](const protocol::WriteEntry& entry) {
    return (SkipWriteEntry && SkipWriteEntry(entry)) || LeftUnread(entry);
  };
  while (WriteStep <= model->writeList.size() && skipped(model->writeList[WriteStep - 1])) {
    outcome_.Skipped(WriteStep);
    ++WriteStep;
  }
  const bool bare = model->dialect == link::Dialect::Bare;
  if (bare) LogText("\r\n", ui::clRed);
  const bool more = WriteStep <= model->writeList.size();
  if (more) {
    bool sent = false;
    const protocol::WriteEntry& entry = model->writeList[WriteStep - 1];
    if (entry.kind == protocol::WriteEntry::Pieces) {
      for (const protocol::Piece& piece : entry.pieces) {
        switch (piece.kind) {
          case protocol::Piece::Fixed:
            sent = SendText(piece.text) || sent;
            break;
          case protocol::Piece::Value:
            sent = SendText(At(piece.control).Text().c_str()) || sent;
            break;
          case protocol::Piece::Converted:
            sent = SendText(Converted(At(piece.control).Text()).c_str()) || sent;
            break;
        }
      }
    } else if (entry.checkBox) {
      const bool on = As<ui::CheckBox>(entry.choices[0].control).Checked();
      sent = SendText(entry.choices[on ? 0 : 1].text);
    } else {
      // No listed control checked: nothing goes out, the time-out moves on.
      for (const protocol::Code& choice : entry.choices) {
        if (As<ui::RadioButton>(choice.control).Checked()) {
          sent = SendText(choice.text);
          break;
        }
      }
    }
    if (sent) {
      outcome_.Sent(WriteStep);
    } else {
      outcome_.NothingSent(WriteStep);
    }
    ShowProgress();
  } else {
    outcome_.Done();
  }
  if (bare) LogText("\r\n", ui::clRed);
  if (!more) EndSequences();
}

// ---------------------------------------------------------------- both

void TForm1::ShowProgress() {
  const Wording w = ProgressOf(outcome_);
  ShowStatus(w.english, w.chinese);
}

void TForm1::StopSequence() {
  if (ReadStep == kIdle && WriteStep == kIdle) return;
  outcome_.Stopped();
  asked_.clear();
  EndSequences();
}

void TForm1::EndSequencesPortGone(const std::string& why) {
  if (ReadStep == kIdle && WriteStep == kIdle) return;
  outcome_.PortGone(why);
  asked_.clear();
  EndSequences();
}

void TForm1::EndSequences() {
  ReadStep = kIdle;
  WriteStep = kIdle;
  TimerRead->SetEnabled(false);
  TimerWrite->SetEnabled(false);
  LeaveBusyState();
  ConcludeOutcome();
}

void TForm1::ConcludeOutcome() {
  // The rate the port was opened at; the form's selection when it is shut.
  int baud = 0;
  try {
    baud = SelectedBaudRate();
  } catch (const std::exception&) {
    // A rate that is no number cannot have opened a port: say none.
  }
  const Wording w = ResultOf(outcome_, *this, baud);
  if (!w.english.empty()) Conclude(w.english, w.chinese);
}

}  // namespace tw::app
