// What came of one read-all or write-all, told by the sequence as it runs:
// the form records each event, and every front end (the window's status
// line, tarnwick-cli) reads the result from here instead of guessing it
// from timers, log colours or what the controls hold.
#pragma once

#include <string>
#include <vector>

#include "protocol/catalogue.h"

namespace tw::protocol {

enum class Sequence { ReadAll, WriteAll };

struct SequenceEvent {
  enum class Kind {
    Sent,         // the step's command went out
    NothingSent,  // the step had nothing to send (no port, no choice checked)
    Skipped,      // left out on purpose: nothing sent, the module keeps its value
    Answered,     // a value came (read-all) or the module took the setting (write-all)
    Refused,      // the module said it did not take the setting
    NotAnswered,  // the step's time-out passed first
    Stopped,      // the user ended the run
    PortGone,     // the port went away; nothing more was sent
    Done,         // the list came to its end
  } kind;
  unsigned step = 0;              // from 1; 0 for the run's own events
  const ReplyRow* row = nullptr;  // Answered: the row that matched; null for the version without keyword
  std::string value;              // Answered in read-all: the value as the form holds it (GBK)
  std::size_t length = 0;         // Answered: how long the module's value was, in bytes
  bool cut = false;               // a text longer than a reply carries: `value` is its first kValueMax bytes
  std::string why;                // PortGone: what the port said
};

// How one step ended.
enum class StepResult {
  NotReached,   // the run ended before it
  Waiting,      // begun and not yet ended (or cut short by a stop or the port)
  Answered,
  Refused,
  NotAnswered,  // sent, and no answer within the time-out
  NotSent,      // nothing went out for it, and its time-out passed
  Skipped,
};

// How the whole run ended.
enum class RunResult {
  None,             // no sequence has run
  Running,
  Complete,         // through its list, with at least one answer
  Stopped,          // by the user
  PortGone,
  NothingAnswered,  // through its list and not one answer: a wrong rate, or no module
};

class SequenceOutcome {
 public:
  SequenceOutcome() = default;
  // A run of `kind` over `model`'s list begins.
  SequenceOutcome(Sequence kind, const ModelInfo& model);

  // ---- recorded as the sequence runs; ignored once the run has ended,
  // except answers, which may still come to the last query ----
  void Sent(unsigned step);
  void NothingSent(unsigned step);
  void Skipped(unsigned step);
  // `length` is the module's own, before the form kept kValueMax bytes.
  void Answered(unsigned step, const ReplyRow* row, std::string value = {}, std::size_t length = 0);
  void Refused(unsigned step);
  void NotAnswered(unsigned step);
  void Stopped();
  void PortGone(std::string why);
  void Done();

  // ---- read ----
  Sequence Kind() const { return kind_; }
  const ModelInfo* Model() const { return model_; }
  const std::vector<SequenceEvent>& Events() const { return events_; }
  bool Running() const { return Result() == RunResult::Running; }
  RunResult Result() const;
  // The length of the list the run began with.
  unsigned Steps() const { return steps_; }
  // The step begun last; 0 before the first.
  unsigned Current() const { return current_; }
  StepResult ResultOf(unsigned step) const;
  // Read-all's answers, in the order they came.
  std::vector<const SequenceEvent*> Answers() const;
  // PortGone's reason; empty otherwise.
  const std::string& Why() const { return why_; }

 private:
  bool Ended() const { return end_ != RunResult::Running; }
  void Record(SequenceEvent e);

  Sequence kind_ = Sequence::ReadAll;
  const ModelInfo* model_ = nullptr;
  unsigned steps_ = 0;
  unsigned current_ = 0;
  RunResult end_ = RunResult::None;
  std::string why_;
  std::vector<SequenceEvent> events_;
};

}  // namespace tw::protocol
