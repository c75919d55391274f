// One port worked the way the window works it, without a window: the main
// form on the headless control model, its link worker, and an event loop of
// its own with a real clock. Everything runs on the thread that made the
// session (the form's GUI thread); sessions on other threads share nothing.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "cli/fields.h"
#include "cli/profile.h"
#include "cli/stop.h"
#include "ui/event_loop.h"

namespace tw::cli {

// Where a sequence is: "write", "verify" or "read", the step and the field.
struct Step {
  const char* phase;
  unsigned number;
  unsigned total;
  std::string field;  // empty for a step that sets no field (the reset)
};
using OnStep = std::function<void(const Step&)>;

struct ReadOutcome {
  std::string error;  // the sequence could not run at all, or the port went away
  bool gone = false;  // the port went away under it (`error` says how)
  std::vector<std::pair<const Field*, std::string>> values;  // answered, in Fields() order, GBK
  std::vector<const Field*> unanswered;
  // Answers longer than the form keeps of a value: the field and the
  // answer's own length. The value in `values` is the part kept.
  std::vector<std::pair<const Field*, std::size_t>> cut;
};

struct WriteOutcome {
  std::string error;
  bool gone = false;  // the port went away under it: what came after it was never sent
  std::vector<const Field*> written;     // to be sent, in the order of the list
  std::vector<const Field*> acknowledged;  // taken by the module, in the order of the list
  std::vector<const Field*> unanswered;  // sent, but no acknowledgement came before the time-out
  std::vector<std::string> refused;      // answered with a refusal: field keys, "restart" for the reset
};

class Session {
 public:
  explicit Session(std::string port);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The model and the rate chosen as a person chooses them, then the port
  // button, then quiet on the line. False, with what the form or the port
  // said, when it did not open.
  bool Open(const protocol::ModelInfo& model, int baud, std::string& error);
  // Another model or rate on the open port (detection tries them in turn).
  void SelectModel(const protocol::ModelInfo& model);
  void SelectRate(int baud);

  ReadOutcome ReadAll(const char* phase, const OnStep& onStep);
  // The profile into the form, then write-all over the fields it names.
  WriteOutcome WriteAll(const Profile& profile, const OnStep& onStep);
  // After a list that ends with the module's restart, one time-out's worth
  // of quiet before it is asked anything again.
  void WaitForRestart();
  // After a list that ends with the module's restart: a plain "AT", again
  // and again, until the module answers it (true) or `bound` has passed.
  // A program started next then finds the module listening.
  bool AnswersAgain(std::chrono::milliseconds bound);

  // Until nothing has arrived for a while (at most one time-out): answers
  // to an earlier question must not pass for answers to the next.
  void Settle();

  // The form's module finder over `rates` (empty: all the port's rates,
  // the likely ones first) on the port Open opened; `onProgress` hears
  // each rate tried and each question's outcome. A stop signal stops it.
  app::FinderResult Find(std::vector<int> rates, const std::function<void(const app::FinderProgress&)>& onProgress);

  app::TForm1& Form() { return *form_; }

 private:
  // The loop's waits, each ended at once by a stop signal: Run is then false.
  bool Run(const std::function<bool()>& done, ui::EventLoop::Clock::time_point deadline);
  void Pause(ui::EventLoop::Clock::duration span);
  std::string Complaint();  // what the form said (message or error box) since the last call

  std::string port_;
  ui::EventLoop loop_;  // before the form: it outlives it
  StopListener stop_;         // after the loop it wakes
  std::vector<std::string> said_;
  std::string gone_;  // how the port went away, once it has
  std::unique_ptr<app::TForm1> form_;
};

}  // namespace tw::cli
