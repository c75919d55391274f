#include "cli/detect.h"

#include <algorithm>

#include "cli/stop.h"
#include "panel/panel_tables.h"

namespace tw::cli {
namespace {

using protocol::ModelInfo;

constexpr int kLikelyRates[] = {9600, 115200, 38400};

// The read-all query of `model` whose answer fills the field; empty when
// the model's read-all has none.
std::string QueryFor(const ModelInfo& model, const char* key) {
  const Field* field = FindField(key);
  for (const char* query : model.readList) {
    const std::vector<const Field*> filled = FieldsOfQuery(model, query);
    if (std::find(filled.begin(), filled.end(), field) != filled.end()) return query;
  }
  return {};
}

// A question that some models answer and others do not. `ask` puts it as
// it would be put to `model`.
struct Probe {
  const char* what;
  bool (*answers)(const ModelInfo& model);
  bool (*ask)(Session& session, const ModelInfo& model);
};

bool AnswersBindQuery(const ModelInfo& m) { return !QueryFor(m, "mbind1").empty(); }
bool AskBindQuery(Session& s, const ModelInfo& m) {
  s.SelectModel(m);
  return s.Ask(QueryFor(m, "mbind1"), design::kMultiSppAddressEdits[0]);
}

bool HasPioSlots(const ModelInfo& m) { return panel::PioCommandsOn(m.model); }
bool AskPioSlots(Session& s, const ModelInfo& m) {
  s.SelectModel(m);
  return s.AskPioSlots();
}

bool AnswersUuidQuery(const ModelInfo& m) { return !QueryFor(m, "ble_slave_adv_uuid").empty(); }
bool AskUuidQuery(Session& s, const ModelInfo& m) {
  s.SelectModel(m);
  return s.Ask(QueryFor(m, "ble_slave_adv_uuid"), design::ControlId::EditBleSlaveAdvUUID);
}

bool TakesHidFrames(const ModelInfo& m) {
  return panel::HidRow().cells[panel::Column(m.model)] == panel::Cell::OnIfOpen;
}
// A mouse report that neither moves nor presses anything, then the name
// query: a module that takes HID frames swallows the frame and answers;
// any other takes the frame for the start of a line and refuses the line.
bool AskAfterHidFrame(Session& s, const ModelInfo& m) {
  s.SelectModel(m);
  app::TForm1& f = s.Form();
  return s.Ask(QueryFor(m, "name"), design::ControlId::EditDeviceName, [&f] {
    f.EditHidMouseX->SetText("0");
    f.EditHidMouseY->SetText("0");
    f.Guard([&f] { f.ButtonHidSendMouseClick(); });
  });
}

// Asked in this order, each only while it still tells candidates apart.
constexpr Probe kProbes[] = {
    {"Multi-SPP bind query", AnswersBindQuery, AskBindQuery},
    {"PIO command slots", HasPioSlots, AskPioSlots},
    {"BLE UUID query", AnswersUuidQuery, AskUuidQuery},
    {"name query after a HID frame", TakesHidFrames, AskAfterHidFrame},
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
    if (!QueryFor(*m, "name").empty()) return *m;
  }
  return protocol::Catalogue().front();
}

const char* DialectName(link::Dialect d) { return d == link::Dialect::Bare ? "bare" : "CRLF"; }

void Narrow(Session& s, std::vector<const ModelInfo*>& candidates, const std::function<void(const std::string&)>& onProbe) {
  for (const Probe& p : kProbes) {
    if (candidates.size() <= 1 || StopSignal() != 0) return;
    std::vector<const ModelInfo*> yes, no;
    for (const ModelInfo* m : candidates) (p.answers(*m) ? yes : no).push_back(m);
    if (yes.empty() || no.empty()) continue;  // the same from all of them
    const bool answered = p.ask(s, *yes.front());
    onProbe(std::string(p.what) + ": " + (answered ? "answered" : "no answer"));
    candidates = answered ? yes : no;
  }
}

}  // namespace

std::vector<int> ProbeOrder(const app::TForm1& form) {
  std::vector<int> listed;
  for (const std::string& item : form.ComboBoxBaudrate->Items()) listed.push_back(std::stoi(item));
  std::vector<int> order;
  for (int rate : kLikelyRates) {
    if (std::find(listed.begin(), listed.end(), rate) != listed.end()) order.push_back(rate);
  }
  for (int rate : listed) {
    if (std::find(order.begin(), order.end(), rate) == order.end()) order.push_back(rate);
  }
  return order;
}

Detection Detect(Session& s, std::vector<int> rates, const std::function<void(const std::string&)>& onProbe) {
  Detection d;
  if (rates.empty()) rates = ProbeOrder(s.Form());
  if (!s.Open(Asker(link::Dialect::Bare), rates.front(), d.error)) return d;
  for (int rate : rates) {
    if (StopSignal() != 0) return d;
    s.SelectRate(rate);
    // The bare question first. A CRLF module takes it for the start of a
    // line and waits for the line's end; a bare module would take the CRLF
    // question's line end for part of a name to set.
    for (link::Dialect dialect : {link::Dialect::Bare, link::Dialect::Crlf}) {
      if (StopSignal() != 0) return d;
      const ModelInfo& asker = Asker(dialect);
      s.SelectModel(asker);
      std::string question = QueryFor(asker, "name");
      // A line end first ends whatever the bare question left in a CRLF
      // module's line.
      if (dialect == link::Dialect::Crlf) question = "\r\n" + question;
      const bool answered = s.Ask(question, design::ControlId::EditDeviceName);
      onProbe(std::to_string(rate) + " Bd, " + DialectName(dialect) + ": " + (answered ? "answered" : "no answer"));
      if (!answered) continue;
      d.baud = rate;
      d.models = ModelsOf(dialect);
      Narrow(s, d.models, onProbe);
      return d;
    }
  }
  return d;
}

}  // namespace tw::cli
