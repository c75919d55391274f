#include "app/module_finder.h"

#include <algorithm>
#include <utility>

#include "app/main_form.h"
#include "panel/panel_tables.h"

namespace tw::app {
namespace {

using protocol::ModelInfo;

constexpr int kLikelyRates[] = {9600, 115200, 38400};

// The bare question first. A CRLF module takes it for the start of a line
// and waits for the line's end, which the CRLF question then brings; a bare
// module would take a CRLF question's own line end for part of a name to
// set, so that question begins with a line end and comes only after the
// bare wait, long past the rest that ends a bare command.
constexpr link::Dialect kDialectOrder[] = {link::Dialect::Bare, link::Dialect::Crlf};

// Once an answer or a refusal is in, the next question follows at the next
// turn of the loop rather than from inside the parser.
constexpr int kAtOnceMs = 1;

const char* DialectName(link::Dialect d) { return d == link::Dialect::Bare ? "bare" : "CRLF"; }

// The read-all query of `model` whose answer fills `control`; empty when
// its read-all has none.
std::string QueryFilling(const ModelInfo& model, design::ControlId control) {
  for (const char* query : model.readList) {
    for (const protocol::ReplyRow* row : protocol::RowsAnswering(model.dialect, query)) {
      if (row->target == control) return query;
    }
  }
  return {};
}

// A question some models answer and others refuse, and the control its
// answer fills.
struct Probe {
  const char* what;
  design::ControlId answer;
  std::string (*question)(const ModelInfo& model);  // as put to `model`; empty: it has none
};

std::string BindQuery(const ModelInfo& m) { return QueryFilling(m, design::kMultiSppAddressEdits[0]); }
// The first of the PIO command slots' queries, as their read button asks it.
std::string PioQuery(const ModelInfo& m) { return panel::PioCommandsOn(m.model) ? PioSlotQuery(1) : ""; }
std::string UuidQuery(const ModelInfo& m) { return QueryFilling(m, design::ControlId::EditBleSlaveAdvUUID); }

// Asked in this order, each only while it still tells candidates apart.
constexpr Probe kProbes[] = {
    {"Multi-SPP bind query", design::kMultiSppAddressEdits[0], BindQuery},
    {"PIO command slot query", design::kPioCommandEdits[0], PioQuery},
    {"BLE UUID query", design::ControlId::EditBleSlaveAdvUUID, UuidQuery},
};

std::vector<const ModelInfo*> ModelsOf(link::Dialect dialect) {
  std::vector<const ModelInfo*> out;
  for (const ModelInfo& m : protocol::Catalogue()) {
    if (m.dialect == dialect) out.push_back(&m);
  }
  return out;
}

// The first model of the dialect whose read-all asks the name: the
// question every model answers.
const ModelInfo& Asker(link::Dialect dialect) {
  for (const ModelInfo* m : ModelsOf(dialect)) {
    if (!QueryFilling(*m, design::ControlId::EditDeviceName).empty()) return *m;
  }
  return protocol::Catalogue().front();
}

}  // namespace

std::string ModelNames(const std::vector<const ModelInfo*>& models, const std::string& between,
                       const std::string& beforeLast) {
  std::string out;
  for (std::size_t i = 0; i < models.size(); ++i) {
    out += (i == 0 ? "" : i + 1 == models.size() ? beforeLast : between) + std::string(models[i]->name);
  }
  return out;
}

std::vector<int> ModuleFinder::ProbeOrder() const {
  std::vector<int> listed;
  for (const std::string& item : form_.ComboBoxBaudrate->Items()) listed.push_back(std::stoi(item));
  std::vector<int> order;
  for (int rate : kLikelyRates) {
    if (std::ranges::find(listed, rate) != listed.end()) order.push_back(rate);
  }
  for (int rate : listed) {
    if (std::ranges::find(order, rate) == order.end()) order.push_back(rate);
  }
  return order;
}

void ModuleFinder::Start(std::vector<int> rates, OnProgress progress, OnDone done) {
  if (Running()) Stop();
  progress_ = std::move(progress);
  done_ = std::move(done);
  rates_ = rates.empty() ? ProbeOrder() : std::move(rates);
  oneRate_ = rates_.size() == 1;
  rate_ = 0;
  dialect_ = 0;
  model_ = form_.ComboBoxModelNo->Text();
  baud_ = form_.ComboBoxBaudrate->Text();
  command_ = form_.MemoCommand->Text();
  hex_ = form_.CheckBoxCommandHex->Checked();
  if (!form_.PortOpen()) return Finish({.error = "the port is not open"});
  step_ = Step::Name;
  AskName();
}

void ModuleFinder::Stop() {
  if (Running()) Finish({.stopped = true});
}

void ModuleFinder::Tell(std::string said) {
  if (progress_) progress_({rates_[rate_], unsigned(rate_ + 1), unsigned(rates_.size()), std::move(said)});
}

void ModuleFinder::Ask(const ModelInfo& model, const std::string& question, design::ControlId answer) {
  TForm1& f = form_;
  reply_ = Reply::Nothing;
  asking_ = false;
  // Picked as a program picks: the model's layout and defaults stay as they
  // are, and the console's reopening of the port takes its dialect.
  f.ComboBoxModelNo->SetText(model.name);
  f.ComboBoxBaudrate->SetText(std::to_string(rates_[rate_]));
  // What the question before this one brought late (a bare answer the
  // worker was still closing, replies not yet taken) is read here, while
  // nothing is asked, and cannot pass for this question's answer.
  if (!f.RefreshPort())
    return Finish({.error = "the port could not be opened again at " + std::to_string(rates_[rate_]) + " Bd"});
  f.DeliverLink();
  if (!f.PortOpen()) return Finish({.error = "the port closed"});
  awaited_ = answer;
  asking_ = true;
  f.TimerFind->SetEnabled(false);
  f.TimerFind->SetInterval(oneRate_                               ? kOneRateAnswerWaitMs
                           : model.dialect == link::Dialect::Bare ? kBareAnswerWaitMs
                                                                  : kCrlfAnswerWaitMs);
  f.TimerFind->SetEnabled(true);
  f.CheckBoxCommandHex->SetChecked(false);
  f.MemoCommand->SetText(question);
  f.Guard([&f] { f.ButtonSendCommandClick(); });
}

void ModuleFinder::AskName() {
  const link::Dialect dialect = kDialectOrder[dialect_];
  const ModelInfo& asker = Asker(dialect);
  std::string question = QueryFilling(asker, design::ControlId::EditDeviceName);
  // A line end first ends whatever the bare question left in a CRLF
  // module's line.
  if (dialect == link::Dialect::Crlf) question = "\r\n" + question;
  if (dialect_ == 0) Tell({});
  Ask(asker, question, design::ControlId::EditDeviceName);
}

void ModuleFinder::Heard(design::ControlId filled) {
  if (!asking_ || filled != awaited_ || reply_ != Reply::Nothing) return;
  reply_ = Reply::Answer;
  form_.TimerFind->SetInterval(kAtOnceMs);
}

void ModuleFinder::Refused() {
  if (!asking_ || step_ != Step::Narrow || reply_ != Reply::Nothing) return;
  reply_ = Reply::Refusal;
  form_.TimerFind->SetInterval(kAtOnceMs);
}

void ModuleFinder::TimerFindTimer() {
  form_.TimerFind->SetEnabled(false);
  if (!Running()) return;
  // An answer framed just before the tick is still on its way in.
  form_.DeliverLink();
  asking_ = false;
  const Reply reply = std::exchange(reply_, Reply::Nothing);
  if (step_ == Step::Name) return NameAnswered(reply == Reply::Answer);
  ProbeAnswered(reply);
}

void ModuleFinder::NameAnswered(bool answered) {
  const link::Dialect dialect = kDialectOrder[dialect_];
  Tell(std::to_string(rates_[rate_]) + " Bd, " + DialectName(dialect) + ": " + (answered ? "answered" : "no answer"));
  if (answered) {
    candidates_ = ModelsOf(dialect);
    step_ = Step::Narrow;
    probe_ = 0;
    return NextProbe();
  }
  if (++dialect_ < std::size(kDialectOrder)) return AskName();
  dialect_ = 0;
  if (rate_ + 1 == rates_.size()) return Finish({});
  ++rate_;
  AskName();
}

void ModuleFinder::NextProbe() {
  for (; probe_ < std::size(kProbes); ++probe_) {
    const Probe& p = kProbes[probe_];
    yes_.clear();
    no_.clear();
    for (const ModelInfo* m : candidates_) (p.question(*m).empty() ? no_ : yes_).push_back(m);
    if (yes_.empty() || no_.empty()) continue;  // the same from all of them
    Ask(*yes_.front(), p.question(*yes_.front()), p.answer);
    return;
  }
  Finish({.baud = rates_[rate_], .models = candidates_});
}

void ModuleFinder::ProbeAnswered(Reply reply) {
  const Probe& p = kProbes[probe_];
  // Only an answer or a refusal is the module's word; silence may be a
  // lost answer, and the candidates stay as they were.
  const char* said = reply == Reply::Answer ? "answered" : reply == Reply::Refusal ? "refused" : "no answer";
  Tell(std::string(p.what) + ": " + said);
  if (reply == Reply::Answer) candidates_ = yes_;
  if (reply == Reply::Refusal) candidates_ = no_;
  ++probe_;
  NextProbe();
}

void ModuleFinder::Finish(FinderResult result) {
  TForm1& f = form_;
  const bool wasRunning = Running();
  step_ = Step::Idle;
  asking_ = false;
  f.TimerFind->SetEnabled(false);
  if (!result.models.empty()) {
    f.ComboBoxBaudrate->SetText(std::to_string(result.baud));
    f.ComboBoxModelNo->SetText(result.models.front()->name);
    // As a person's pick: the model's layout, defaults and dialect.
    f.Guard([&f] { f.ComboBoxModelNoChange(); });
  } else {
    f.ComboBoxModelNo->SetText(model_);
    f.ComboBoxBaudrate->SetText(baud_);
    if (wasRunning) f.Guard([&f] { f.RefreshPort(); });
  }
  f.MemoCommand->SetText(command_);
  f.CheckBoxCommandHex->SetChecked(hex_);
  if (OnDone done = std::exchange(done_, {})) done(result);
}

}  // namespace tw::app
