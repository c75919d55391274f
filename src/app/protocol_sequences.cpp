// Read-all and write-all: one command at a time, each moved on by the
// module's answer or by the one-second time-out, whichever comes first.
#include <algorithm>
#include <string>

#include "app/main_form.h"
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
  if (!RefreshPort()) return;
  if (!ReadAllOffered()) return;
  ButtonClearMemoClick();
  EnterBusyState();
  TimerRead->SetEnabled(true);
  ReadStep = 0;
  AdvanceReadAll();
}

void TForm1::TimerReadTimer() { AdvanceReadAll(); }

void TForm1::AdvanceReadAll() {
  if (ReadStep == kIdle) return;
  Restart(TimerRead);
  ++ReadStep;
  const protocol::ModelInfo* model = protocol::FindModel(ComboBoxModelNo->Text());
  // Without a model (or with one that has no list) the step sends nothing
  // and the sequence waits for a model that has one.
  if (!model || model->readList.empty()) return;
  // A bare-dialect command has no line end of its own; the log gets one.
  const bool bare = model->dialect == link::Dialect::Bare;
  if (bare) LogText("\r\n", ui::clRed);
  if (ReadStep <= model->readList.size()) {
    SendText(model->readList[ReadStep - 1]);
  } else {
    ReadStep = kIdle;
    TimerRead->SetEnabled(false);
    LeaveBusyState();
  }
  if (bare) LogText("\r\n", ui::clRed);
}

// ---------------------------------------------------------------- port gone

// The seam where the sequences' own outcome of a lost port is to be told
// (the outcome built beside this branch reports it as "port gone"); here,
// only what every outcome needs: the sequence ends at once instead of
// sending into a closed port step by step until its list runs out.
void TForm1::EndSequencesPortGone([[maybe_unused]] const CaptionRow& why) {
  // The caller concludes with `why`; the outcome will say it as its own.
  ReadStep = kIdle;
  WriteStep = kIdle;
  TimerRead->SetEnabled(false);
  TimerWrite->SetEnabled(false);
  LeaveBusyState();
}

// ---------------------------------------------------------------- write-all

void TForm1::ButtonWriteAllInfoClick() {
  if (!RefreshPort()) return;
  ButtonClearMemoClick();
  EnterBusyState();
  TimerWrite->SetEnabled(true);
  WriteStep = 0;
  AdvanceWriteAll();
}

void TForm1::TimerWriteTimer() { AdvanceWriteAll(); }

void TForm1::AdvanceWriteAll() {
  if (WriteStep == kIdle) return;
  Restart(TimerWrite);
  ++WriteStep;
  const protocol::ModelInfo* model = protocol::FindModel(ComboBoxModelNo->Text());
  if (!model) return;
  while (SkipWriteEntry && WriteStep <= model->writeList.size() && SkipWriteEntry(model->writeList[WriteStep - 1])) {
    ++WriteStep;
  }
  const bool bare = model->dialect == link::Dialect::Bare;
  if (bare) LogText("\r\n", ui::clRed);
  if (WriteStep <= model->writeList.size()) {
    const protocol::WriteEntry& entry = model->writeList[WriteStep - 1];
    if (entry.kind == protocol::WriteEntry::Pieces) {
      for (const protocol::Piece& piece : entry.pieces) {
        switch (piece.kind) {
          case protocol::Piece::Fixed:
            SendText(piece.text);
            break;
          case protocol::Piece::Value:
            SendText(At(piece.control).Text().c_str());
            break;
          case protocol::Piece::Converted:
            SendText(Converted(At(piece.control).Text()).c_str());
            break;
        }
      }
    } else if (entry.checkBox) {
      const bool on = As<ui::CheckBox>(entry.choices[0].control).Checked();
      SendText(entry.choices[on ? 0 : 1].text);
    } else {
      // No listed control checked: nothing goes out, the time-out moves on.
      for (const protocol::Code& choice : entry.choices) {
        if (As<ui::RadioButton>(choice.control).Checked()) {
          SendText(choice.text);
          break;
        }
      }
    }
  } else {
    WriteStep = kIdle;
    TimerWrite->SetEnabled(false);
    LeaveBusyState();
  }
  if (bare) LogText("\r\n", ui::clRed);
}

}  // namespace tw::app
