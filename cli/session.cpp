#include "cli/session.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "app/port_messages.h"
#include "cli/stop.h"
#include "ui/gbk.h"

namespace tw::cli {
namespace {

using Clock = ui::EventLoop::Clock;
using std::chrono::milliseconds;

// VX-15 answers its one bind query with five lines, and the first of them
// ends read-all: the others are on their way and get this long to land.
constexpr milliseconds kLateAnswers{150};
// A sequence still running this long after its last step's time-out would
// have passed has stopped for good.
constexpr milliseconds kSequenceSlack{5000};

bool PickItem(ui::ComboBox& box, const std::string& text) {
  const auto& items = box.Items();
  const auto it = std::find(items.begin(), items.end(), text);
  if (it == items.end()) return false;
  box.UserPick(static_cast<int>(it - items.begin()));
  return true;
}

std::string Names(const std::vector<const Field*>& fields) {
  std::string out;
  for (const Field* f : fields) out += (out.empty() ? "" : "/") + std::string(f->key);
  return out;
}

// The fields whose queries the module answered; a query asked twice (the
// PIN) counts when either was.
std::vector<const Field*> Answered(const protocol::ModelInfo& model, const protocol::SequenceOutcome& outcome) {
  std::vector<const Field*> answered;
  for (unsigned step = 1; step <= model.readList.size(); ++step) {
    if (outcome.ResultOf(step) != protocol::StepResult::Answered) continue;
    for (const Field* field : FieldsOfQuery(model, model.readList[step - 1])) answered.push_back(field);
  }
  return answered;
}

// A run that the port ended says so, whatever else it did.
std::string PortGone(const protocol::SequenceOutcome& outcome) {
  if (outcome.Result() != protocol::RunResult::PortGone) return {};
  return "the port went away (" + outcome.Why() + ")";
}

// The question every module answers "OK" to, in each dialect.
struct Hello {
  link::Dialect dialect;
  const char* question;
};
constexpr Hello kHellos[] = {
    {link::Dialect::Crlf, "AT\r\n"},
    {link::Dialect::Bare, "AT"},
};
// A restarting module hears nothing: the question is put again this often.
constexpr milliseconds kHelloAgain{250};

// What the log shows as received (blue), in order.
std::string ReceivedText(const ui::RichEdit& log) {
  const std::string text = log.Text();
  std::string received;
  std::size_t at = 0;
  for (const ui::RichEdit::Run& run : log.Runs()) {
    if (run.colour == ui::clBlue) received += text.substr(at, run.length);
    at += run.length;
  }
  return received;
}

Clock::time_point SequenceDeadline(std::size_t steps, const ui::Timer& timeout) {
  return Clock::now() + milliseconds(timeout.Interval()) * static_cast<int>(steps + 1) + kSequenceSlack;
}

}  // namespace

Session::Session(std::string port) : port_(std::move(port)), stop_([this] { loop_.Post([] {}); }) {
  form_ = std::make_unique<app::TForm1>(app::Environment{
      .postToGui = [this](std::function<void()> fn) { loop_.Post(std::move(fn)); },
      .listPorts = [this] { return std::vector<std::string>{port_}; },
      // The window's stored selections are not ours to restore or replace.
      // Nothing can exist below /dev/null, so there is nothing to restore;
      // and FormDestroy, which would store, is never called.
      .settingsPath = "/dev/null/tarnwick-cli",
  });
  form_->OnShowMessage = [this](const std::string& text) { said_.push_back(ui::Utf8FromGbk(text)); };
  form_->OnShowError = [this](const std::string& text) { said_.push_back(ui::Utf8FromGbk(text)); };
  // The form has closed the port by then and ended the sequence: told by
  // the form, not guessed from the time-outs that would have followed.
  form_->OnPortGone = [this](const std::string& port, const platform::PortLoss& loss) {
    gone_ = ui::Utf8FromGbk(app::PortGoneText(port, loss, false).english);
  };
  loop_.Attach(*form_);
  form_->Guard([this] { form_->FormCreate(); });
}

Session::~Session() {
  if (form_->PortOpen()) form_->Guard([this] { form_->ButtonOpenPortClick(); });
  loop_.Detach();
  form_.reset();  // ends the link worker; what it posted last is dropped with the loop
}

bool Session::Run(const std::function<bool()>& done, ui::EventLoop::Clock::time_point deadline) {
  return loop_.RunUntil([&] { return StopSignal() != 0 || done(); }, deadline) && StopSignal() == 0;
}

void Session::Pause(ui::EventLoop::Clock::duration span) {
  loop_.RunUntil([] { return StopSignal() != 0; }, Clock::now() + span);
}

std::string Session::Complaint() {
  std::string text;
  for (const std::string& s : said_) text += (text.empty() ? "" : "; ") + s;
  said_.clear();
  return text;
}

void Session::SelectModel(const protocol::ModelInfo& model) { PickItem(*form_->ComboBoxModelNo, model.name); }

void Session::SelectRate(int baud) { PickItem(*form_->ComboBoxBaudrate, std::to_string(baud)); }

bool Session::Open(const protocol::ModelInfo& model, int baud, std::string& error) {
  SelectModel(model);
  if (!PickItem(*form_->ComboBoxBaudrate, std::to_string(baud))) {
    error = std::to_string(baud) + " Bd is not one of the port's rates";
    return false;
  }
  form_->Guard([this] { form_->ButtonOpenPortClick(); });
  if (form_->PortOpen()) {
    // What the module said to the program before us (an answer to a question
    // it was stopped after) waits on the port, and must not pass for an
    // answer to our first question.
    Settle();
    return true;
  }
  error = Complaint();
  // A rate the driver does not apply is said in the window's status line,
  // not in a message: the link's own word of it.
  if (error.empty())
    error = ui::Utf8FromGbk(app::OpenFailureText(port_, form_->Link->LastOpenFailure(), app::Language::English));
  if (error.empty()) error = port_ + " could not be opened";
  return false;
}

ReadOutcome Session::ReadAll(const char* phase, const OnStep& onStep) {
  app::TForm1& f = *form_;
  ReadOutcome out;
  const protocol::ModelInfo* model = protocol::FindModel(f.ComboBoxModelNo->Text());
  const ModelFields& fields = FieldsOf(*model);
  const protocol::SequenceOutcome& outcome = f.Outcome();
  f.Guard([&] { f.ButtonReadAllInfoClick(); });
  unsigned shown = 0;
  const bool ended = Run(
      [&] {
        if (outcome.Running() && outcome.Current() != shown) {
          shown = outcome.Current();
          onStep({phase, shown, unsigned(model->readList.size()), Names(FieldsOfQuery(*model, model->readList[shown - 1]))});
        }
        return !outcome.Running();
      },
      SequenceDeadline(model->readList.size(), *f.TimerRead));
  // Nothing more is asked of a module we no longer wait for.
  if (!ended) f.StopSequence();
  if (std::string said = Complaint(); !said.empty()) out.error = said;
  if (!gone_.empty()) {
    out.gone = true;
    out.error = gone_;
  }
  if (out.error.empty()) out.error = PortGone(outcome);
  if (!ended && out.error.empty()) out.error = "read-all did not come to its end";
  if (!out.error.empty()) return out;
  // VX-15's other four bind answers are on their way.
  Pause(kLateAnswers);

  const std::vector<const Field*> answered = Answered(*model, outcome);
  for (const Field* field : fields.readable) {
    std::optional<std::string> value;
    if (std::find(answered.begin(), answered.end(), field) != answered.end()) value = ValueInForm(f, *field);
    // A role code outside the model's table checks no button: no answer either.
    if (value) {
      out.values.emplace_back(field, *value);
    } else {
      out.unanswered.push_back(field);
    }
  }
  for (const protocol::SequenceEvent* answer : outcome.Answers()) {
    const Field* field = answer->row ? FieldOfRow(*answer->row) : nullptr;
    if (answer->cut && field) out.cut.emplace_back(field, answer->length);
  }
  return out;
}

WriteOutcome Session::WriteAll(const Profile& profile, const OnStep& onStep) {
  app::TForm1& f = *form_;
  WriteOutcome out;
  const protocol::ModelInfo& model = *profile.model;
  // The profile is the user's word on every field it names, read or not.
  f.ForgetNotRead();
  for (const Field* field : FieldsOf(model).writable) ClearInForm(f, *field);
  for (const Setting& s : profile.settings) PutInForm(f, *s.field, s.value);
  f.SkipWriteEntry = [&profile](const protocol::WriteEntry& entry) {
    const Field* field = FieldOfEntry(entry);
    return field && !profile.Find(*field);
  };
  for (const protocol::WriteEntry& entry : model.writeList) {
    const Field* field = FieldOfEntry(entry);
    if (field && profile.Find(*field)) out.written.push_back(field);
  }

  const protocol::SequenceOutcome& outcome = f.Outcome();
  f.Guard([&] { f.ButtonWriteAllInfoClick(); });
  unsigned shown = 0;
  const bool ended = Run(
      [&] {
        if (outcome.Running() && outcome.Current() != shown) {
          shown = outcome.Current();
          const Field* field = FieldOfEntry(model.writeList[shown - 1]);
          onStep({"write", shown, unsigned(model.writeList.size()), field ? field->key : "restart"});
        }
        return !outcome.Running();
      },
      SequenceDeadline(model.writeList.size(), *f.TimerWrite));
  if (!ended) f.StopSequence();
  f.SkipWriteEntry = nullptr;
  if (std::string said = Complaint(); !said.empty()) out.error = said;
  if (!gone_.empty()) {
    out.gone = true;
    out.error = gone_;
  }
  if (out.error.empty()) out.error = PortGone(outcome);
  if (!ended && out.error.empty()) out.error = "write-all did not come to its end";

  for (unsigned step = 1; step <= model.writeList.size(); ++step) {
    const Field* field = FieldOfEntry(model.writeList[step - 1]);
    switch (outcome.ResultOf(step)) {
      // A module may restart before it answers its reset: that time-out is
      // no missing acknowledgement.
      case protocol::StepResult::NotAnswered:
      case protocol::StepResult::NotSent:
        if (field) out.unanswered.push_back(field);
        break;
      case protocol::StepResult::Refused:
        out.refused.emplace_back(field ? field->key : "restart");
        break;
      case protocol::StepResult::Answered:
        if (field) out.acknowledged.push_back(field);
        break;
      default:
        break;
    }
  }
  return out;
}

void Session::WaitForRestart() {
  const protocol::ModelInfo* model = protocol::FindModel(form_->ComboBoxModelNo->Text());
  if (model && WriteListEndsWithReset(*model)) Pause(milliseconds(form_->TimerWrite->Interval()));
}

void Session::Settle() {
  const ui::RichEdit& log = *form_->RichEdit1;
  const auto end = Clock::now() + milliseconds(form_->TimerRead->Interval());
  for (std::size_t before = log.Length() + 1; before != log.Length() && Clock::now() < end;) {
    before = log.Length();
    Pause(kLateAnswers);
  }
}

bool Session::AnswersAgain(milliseconds bound) {
  app::TForm1& f = *form_;
  const protocol::ModelInfo* model = protocol::FindModel(f.ComboBoxModelNo->Text());
  if (!model || !WriteListEndsWithReset(*model)) return true;
  const char* question = nullptr;
  for (const Hello& h : kHellos) {
    if (h.dialect == model->dialect) question = h.question;
  }
  const auto end = Clock::now() + bound;
  while (Clock::now() < end && StopSignal() == 0) {
    f.ButtonClearMemoClick();
    f.CheckBoxCommandHex->SetChecked(false);
    f.MemoCommand->SetText(question);
    f.Guard([&] { f.ButtonSendCommandClick(); });
    Complaint();
    const auto again = std::min(end, Clock::now() + kHelloAgain);
    if (Run([&] { return ReceivedText(*f.RichEdit1).find("OK") != std::string::npos; }, again)) return true;
  }
  return false;
}

app::FinderResult Session::Find(std::vector<int> rates,
                                const std::function<void(const app::FinderProgress&)>& onProgress) {
  app::ModuleFinder& finder = form_->Finder();
  app::FinderResult result;
  bool done = false;
  finder.Start(std::move(rates), onProgress, [&](const app::FinderResult& r) {
    result = r;
    done = true;
  });
  // Each question ends by its own time-out; this bound is for a finder
  // that never comes back, which would be a fault of ours.
  if (!Run([&] { return done; }, Clock::now() + std::chrono::minutes(2))) finder.Stop();
  if (result.error.empty() && !gone_.empty()) result.error = gone_;
  if (std::string said = Complaint(); !said.empty() && result.error.empty()) result.error = said;
  return result;
}

}  // namespace tw::cli
