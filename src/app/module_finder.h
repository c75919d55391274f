// Finding the rate and the model of a module nothing is known of, on the
// form's open port, without ever blocking its event loop: every question
// goes out through the form's console, every answer comes back through the
// reply parser, and every wait is the form's TimerFind. The window, the
// command-line program and the tests run this one finder.
//
// Only questions are asked, each one a query the models' own read lists or
// PIO command slots hold: nothing is set, nothing reaches a paired host.
// Where those questions cannot tell models apart, every model the answers
// fit is a candidate.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "design/control_id.h"
#include "link/reply_framer.h"
#include "protocol/catalogue.h"

namespace tw::app {

class TForm1;

// How long a question waits for its answer in each dialect while the
// finder goes through the rates. A module answers a query within tens of
// milliseconds; the link closes a bare answer no sooner than 110 ms after
// the question, and then only once the line has rested 60 ms past its last
// byte, so the bare wait is longer. An answer later than this is not heard
// at that rate.
inline constexpr int kCrlfAnswerWaitMs = 100;
inline constexpr int kBareAnswerWaitMs = 200;
// At one rate only (identifying the module before a read or a write) there
// is no list to get through, and a slow module gets longer.
inline constexpr int kOneRateAnswerWaitMs = 400;

// The models' names in order, `between` each two and `beforeLast` before the
// last: "QM-31D or RZT-70".
std::string ModelNames(const std::vector<const protocol::ModelInfo*>& models, const std::string& between,
                       const std::string& beforeLast);

struct FinderProgress {
  int baud = 0;
  unsigned number = 0;  // the rate's place among those tried, from 1
  unsigned total = 0;
  // Empty as the rate is begun; then what each question brought, for a
  // trace ("57600 Bd, bare: no answer", "BLE UUID query: refused").
  std::string said;
};

struct FinderResult {
  int baud = 0;  // 0: nothing answered
  // Every model the answers fit, in catalogue order; more than one where
  // no question tells them apart. Empty when nothing answered.
  std::vector<const protocol::ModelInfo*> models;
  std::string error;  // the finder could not run (English)
  bool stopped = false;
};

class ModuleFinder {
 public:
  using OnProgress = std::function<void(const FinderProgress&)>;
  using OnDone = std::function<void(const FinderResult&)>;

  explicit ModuleFinder(TForm1& form) : form_(form) {}
  ModuleFinder(const ModuleFinder&) = delete;
  ModuleFinder& operator=(const ModuleFinder&) = delete;

  // `rates` in the order to try them; empty: all of ProbeOrder. `done` runs
  // once, at the end, also after Stop; the form's model, rate and console
  // are put back as they were unless a module was found, and then hold its
  // rate and its first candidate.
  void Start(std::vector<int> rates, OnProgress progress, OnDone done);
  void Stop();
  bool Running() const { return step_ != Step::Idle; }

  // The form's rates, the likely ones first: 9600, 115200, 38400, then the
  // others in the list's order.
  std::vector<int> ProbeOrder() const;

  // ---- from the form ----
  // The parser put an asked-for answer into the control.
  void Heard(design::ControlId filled);
  // The module refused the command last sent (ERROR, NOT SUPPORT).
  void Refused();
  // TimerFind ticked: the question waited its time for nothing.
  void TimerFindTimer();

 private:
  enum class Step { Idle, Name, Narrow };
  enum class Reply { Nothing, Answer, Refusal };
  void AskName();
  void NextProbe();
  void Ask(const protocol::ModelInfo& model, const std::string& question, design::ControlId answer);
  void NameAnswered(bool answered);
  void ProbeAnswered(Reply reply);
  void Finish(FinderResult result);
  void Tell(std::string said);

  TForm1& form_;
  Step step_ = Step::Idle;
  OnProgress progress_;
  OnDone done_;
  std::vector<int> rates_;
  bool oneRate_ = false;
  std::size_t rate_ = 0;     // index into rates_
  std::size_t dialect_ = 0;  // index into the order the dialects are asked in
  std::size_t probe_ = 0;    // the next narrowing question
  design::ControlId awaited_{};
  bool asking_ = false;  // a question is out and its answer counts
  Reply reply_ = Reply::Nothing;
  std::vector<const protocol::ModelInfo*> candidates_;
  std::vector<const protocol::ModelInfo*> yes_, no_;  // of the question asked now
  // What the form held before, put back when nothing is found.
  std::string model_, baud_, command_;
  bool hex_ = false;
};

}  // namespace tw::app
