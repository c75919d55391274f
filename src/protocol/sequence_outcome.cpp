#include "protocol/sequence_outcome.h"

#include <algorithm>

namespace tw::protocol {

using Kind = SequenceEvent::Kind;

SequenceOutcome::SequenceOutcome(Sequence kind, const ModelInfo& model)
    : kind_(kind),
      model_(&model),
      steps_(static_cast<unsigned>(kind == Sequence::ReadAll ? model.readList.size() : model.writeList.size())),
      end_(RunResult::Running) {}

void SequenceOutcome::Record(SequenceEvent e) {
  if (e.step > current_) current_ = e.step;
  events_.push_back(std::move(e));
}

void SequenceOutcome::Sent(unsigned step) {
  if (!Ended()) Record({Kind::Sent, step});
}

void SequenceOutcome::NothingSent(unsigned step) {
  if (!Ended()) Record({Kind::NothingSent, step});
}

void SequenceOutcome::Skipped(unsigned step) {
  if (!Ended()) Record({Kind::Skipped, step});
}

// VX-15's last query is answered five times and the first answer ends the
// run: the other four are still the module's word on that step.
void SequenceOutcome::Answered(unsigned step, const ReplyRow* row, std::string value, std::size_t length) {
  if (end_ == RunResult::None) return;
  if (Ended() && (end_ == RunResult::Stopped || end_ == RunResult::PortGone || step != current_)) return;
  // Only a text is kept in part; the other rules read a code or a few parts.
  const bool text = !row || row->rule == Rule::Text;
  Record({Kind::Answered, step, row, std::move(value), length, text && length > kValueMax});
}

void SequenceOutcome::Refused(unsigned step) {
  if (!Ended()) Record({Kind::Refused, step});
}

void SequenceOutcome::NotAnswered(unsigned step) {
  if (!Ended()) Record({Kind::NotAnswered, step});
}

void SequenceOutcome::Stopped() {
  if (Ended()) return;
  events_.push_back({Kind::Stopped});
  end_ = RunResult::Stopped;
}

void SequenceOutcome::PortGone(std::string why) {
  if (Ended()) return;
  events_.push_back({.kind = Kind::PortGone, .why = why});
  why_ = std::move(why);
  end_ = RunResult::PortGone;
}

void SequenceOutcome::Done() {
  if (Ended()) return;
  events_.push_back({Kind::Done});
  const bool heard = std::any_of(events_.begin(), events_.end(), [](const SequenceEvent& e) {
    return e.kind == Kind::Answered || e.kind == Kind::Refused;
  });
  end_ = heard ? RunResult::Complete : RunResult::NothingAnswered;
}

RunResult SequenceOutcome::Result() const { return end_; }

StepResult SequenceOutcome::ResultOf(unsigned step) const {
  StepResult result = StepResult::NotReached;
  bool sent = false;
  for (const SequenceEvent& e : events_) {
    if (e.step != step) continue;
    switch (e.kind) {
      case Kind::Sent:
        sent = true;
        result = StepResult::Waiting;
        break;
      case Kind::NothingSent:
        result = StepResult::Waiting;
        break;
      case Kind::Skipped:
        return StepResult::Skipped;
      // The first word from the module on a step is its answer: the time-out
      // cannot come after it, and a second answer (VX-15's binds) adds values.
      case Kind::Answered:
        return StepResult::Answered;
      case Kind::Refused:
        return StepResult::Refused;
      case Kind::NotAnswered:
        return sent ? StepResult::NotAnswered : StepResult::NotSent;
      default:
        break;
    }
  }
  return result;
}

std::vector<const SequenceEvent*> SequenceOutcome::Answers() const {
  std::vector<const SequenceEvent*> out;
  if (kind_ != Sequence::ReadAll) return out;
  for (const SequenceEvent& e : events_) {
    if (e.kind == Kind::Answered) out.push_back(&e);
  }
  return out;
}

}  // namespace tw::protocol
