#include "cli/port_work.h"

#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "cli/session.h"
#include "cli/stop.h"
#include "ui/gbk.h"

namespace tw::cli {
namespace {

using Result = PortResult::Result;

// How long a module may take to restart after a write before it counts as
// gone: a few of the window's one-second time-outs.
constexpr std::chrono::milliseconds kRestartBound{5000};

std::string Seconds(std::chrono::milliseconds span) { return std::to_string(span.count() / 1000) + " s"; }

std::string Text(const Step& s) {
  return std::string(s.phase) + " " + std::to_string(s.number) + "/" + std::to_string(s.total) +
         (s.field.empty() ? "" : " " + s.field);
}

std::string StoppedBy(int signal) { return "stopped by " + StopSignalName(signal); }

PortResult Finished(PortResult r, const Show& show) {
  // A stop ends whatever wait the port was in, and that wait's end is the error.
  if (StopSignal() != 0 && !r.error.empty()) {
    r.result = Result::Stopped;
    r.error = StoppedBy(StopSignal()) + " before the end";
  }
  if (r.result == Result::Ok && (!r.error.empty() || !r.unanswered.empty())) r.result = Result::Failed;
  // What was read back outweighs what the module said when it was set.
  if (r.result == Result::Ok && !r.refused.empty()) r.result = Result::Refused;
  std::string text = ResultName(r.result);
  // "stopped by SIGTERM ..." names its result itself.
  if (!r.error.empty()) text = r.error.starts_with(text) ? r.error : text + ": " + r.error;
  for (const Difference& d : r.differences) text += " " + d.field;
  if (r.result == Result::Refused) text += " " + Joined(r.refused);
  show(text);
  return r;
}

// What was written against what read-all brings back, field by field.
void Compare(const Profile& profile, const ReadOutcome& back, PortResult& r) {
  const ModelFields& fields = FieldsOf(*profile.model);
  r.verified = true;
  for (const Setting& s : profile.settings) {
    if (!fields.Reads(*s.field)) {
      r.unverified.emplace_back(s.field->key);
      continue;
    }
    const auto read = std::find_if(back.values.begin(), back.values.end(), [&](const auto& v) { return v.first == s.field; });
    if (read == back.values.end()) {
      r.differences.push_back({s.field->key, ui::Utf8FromGbk(s.value), {}, false});
    } else if (read->second != s.value) {
      r.differences.push_back({s.field->key, ui::Utf8FromGbk(s.value), ui::Utf8FromGbk(read->second)});
    }
  }
  if (!r.differences.empty()) r.result = Result::Differs;
}

// The profile of what was read. What could not go back into the module as
// it stands (an answer longer than a reply carries, one with a line break
// or bytes that are no GBK text, a value its write-all cannot send) is said
// in a comment instead, so the profile writes back unchanged.
std::string ProfileOf(const protocol::ModelInfo& model, const std::string& port, int baud, const ReadOutcome& read) {
  const ModelFields& fields = FieldsOf(model);
  std::vector<std::string> notes = {"read by tarnwick-cli from " + port + " at " + std::to_string(baud) + " Bd"};
  std::vector<std::pair<const Field*, std::string>> kept;
  for (const auto& [field, value] : read.values) {
    const std::string key = field->key;
    const auto cut = std::find_if(read.cut.begin(), read.cut.end(), [&](const auto& c) { return c.first == field; });
    if (cut != read.cut.end()) {
      notes.push_back(key + ": the answer is " + std::to_string(cut->second) + " bytes long and only its first " +
                      std::to_string(protocol::kValueMax) + " are kept; left out");
      continue;
    }
    if (value.find_first_of("\r\n") != std::string::npos) {
      notes.push_back(key + ": the answer holds a line break; left out");
      continue;
    }
    if (std::string utf8; !Utf8FromGbkStrict(value, utf8)) {
      notes.push_back(key + ": the answer is not GBK text (" + Shown(utf8) + " and then a byte that is none); left out");
      continue;
    }
    if (fields.Writes(*field)) {
      if (std::string why = CheckValue(fields, *field, value); !why.empty()) {
        notes.push_back(key + "=" + ui::Utf8FromGbk(value) + " left out: " + key + " " + why);
        continue;
      }
    }
    kept.emplace_back(field, value);
  }
  for (const Field* field : read.unanswered) notes.push_back(std::string(field->key) + ": no answer");
  return FormatProfile(model, kept, notes);
}

// The module's own answers to the finder's questions say what it is before
// anything is set or read: a profile for another model sends commands that
// model takes otherwise (another role table, another LED command). Where
// the answers fit several models, a profile for any of them goes ahead, and
// a setting only another of them has is the module's to refuse. The port is
// open at `baud` afterwards, set for `model`. A mismatch says `claim` ("the
// profile is for QM-31D") and `nothing` ("nothing was written").
bool Identify(Session& session, const protocol::ModelInfo& model, int baud, PortResult& r, const Show& show,
              const std::string& claim, const std::string& nothing) {
  const app::FinderResult found = session.Find({baud}, [&show](const app::FinderProgress& p) {
    if (!p.said.empty()) show("identify: " + p.said);
  });
  if (!found.error.empty()) {
    r.error = found.error;
    return false;
  }
  if (found.stopped) {
    r.error = "stopped while identifying the module";
    return false;
  }
  if (found.baud == 0) {
    r.error = "no module answered at " + std::to_string(baud) + " Bd, so its model is unknown; " + nothing;
    return false;
  }
  r.module = app::ModelNames(found.models, " or ", " or ");
  if (std::find(found.models.begin(), found.models.end(), &model) == found.models.end()) {
    r.result = Result::Mismatch;
    r.error = "the module is a " + r.module + ", " + claim + "; " + nothing;
    return false;
  }
  // Answers still on their way must not pass for acknowledgements of the
  // first settings, nor for answers to read-all's first questions.
  session.Settle();
  session.SelectModel(model);
  return true;
}

}  // namespace

PortResult WriteOne(const std::string& port, const Profile& profile, const WriteChoices& how, const Show& show) {
  PortResult r{.port = port, .model = profile.model->name};
  // A profile with no setting has nothing to send: not even the restart.
  if (profile.settings.empty()) {
    show("nothing to write");
    return Finished(r, show);
  }
  Session session(port);
  auto step = [&show](const Step& s) { show(Text(s)); };
  if (!session.Open(*profile.model, how.baud, r.error)) return Finished(r, show);
  if (!how.force &&
      !Identify(session, *profile.model, how.baud, r, show, std::string("the profile is for ") + profile.model->name,
                "nothing was written (--force writes without asking)")) {
    return Finished(r, show);
  }
  const WriteOutcome written = session.WriteAll(profile, step);
  // Written is what the module took: acknowledged, not just sent.
  r.written = Keys(written.acknowledged);
  r.refused = written.refused;
  r.error = written.error;
  if (written.gone) r.result = Result::Gone;
  if (!written.gone && !written.unanswered.empty()) r.error = "no acknowledgement for " + Joined(Keys(written.unanswered));
  if (!r.error.empty()) return Finished(r, show);
  if (!how.verify) {
    show("waiting for the module to restart");
    if (!session.AnswersAgain(kRestartBound)) r.error = "no answer to AT after the restart, within " + Seconds(kRestartBound);
    return Finished(r, show);
  }
  show("waiting for the module to restart");
  session.WaitForRestart();
  const ReadOutcome back = session.ReadAll("verify", step);
  r.error = back.error;
  if (back.gone) r.result = Result::Gone;
  if (r.error.empty()) Compare(profile, back, r);
  return Finished(r, show);
}

PortResult ReadOne(const std::string& port, const protocol::ModelInfo& model, int baud, const Show& show) {
  PortResult r{.port = port, .model = model.name};
  Session session(port);
  if (!session.Open(model, baud, r.error)) return Finished(r, show);
  if (!Identify(session, model, baud, r, show, std::string("not a ") + model.name, "nothing was read")) {
    return Finished(r, show);
  }
  const ReadOutcome read = session.ReadAll("read", [&show](const Step& s) { show(Text(s)); });
  r.error = read.error;
  if (read.gone) r.result = Result::Gone;
  r.unanswered = Keys(read.unanswered);
  if (r.error.empty()) r.profile = ProfileOf(model, port, baud, read);
  return Finished(r, show);
}

// A session shares nothing with another, and the work is waiting on the
// modules: a thread per port costs little and keeps every port busy.
std::vector<PortResult> RunOnPorts(const std::vector<std::string>& ports, int jobs,
                                   const std::function<PortResult(const std::string&, const Show&)>& work) {
  ProgressBoard board(ports, stderr, ::isatty(::fileno(stderr)) == 1);
  std::vector<PortResult> results(ports.size());
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i; (i = next++) < ports.size();) {
      if (StopSignal() != 0) {
        results[i] = {.port = ports[i], .result = Result::Stopped, .error = StoppedBy(StopSignal()) + " before it began"};
        board.Show(i, ResultName(Result::Stopped));
        continue;
      }
      results[i] = work(ports[i], [&board, i](const std::string& text) { board.Show(i, text); });
    }
  };
  const std::size_t threads = jobs > 0 ? std::min<std::size_t>(std::size_t(jobs), ports.size()) : ports.size();
  std::vector<std::thread> running;
  for (std::size_t t = 0; t < threads; ++t) running.emplace_back(worker);
  for (std::thread& t : running) t.join();
  return results;
}

}  // namespace tw::cli
