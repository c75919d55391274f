// ParseReply throughput on an idle form (no port, both sequences at their
// idle mark), so each reply costs its table walk and its control updates
// and nothing else.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/main_form.h"

namespace {

// A reply as the link hands it over: zero bytes behind it, up to at least
// 100 bytes from its start, because the parser compares whole keywords
// without looking at the length.
struct Reply {
  std::vector<std::uint8_t> bytes;
  int length;
};

Reply Padded(const std::string& text) {
  Reply r{std::vector<std::uint8_t>(std::max<std::size_t>(text.size() + 1, 100), 0), int(text.size())};
  std::copy(text.begin(), text.end(), r.bytes.begin());
  return r;
}

class IdleForm {
 public:
  explicit IdleForm(const char* model) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarnwick-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    form_ = std::make_unique<tw::app::TForm1>(tw::app::Environment{
        .postToGui = [](std::function<void()>) {},
        .listPorts = [] { return std::vector<std::string>{}; },
        .settingsPath = dir_ + "/settings",
    });
    form_->FormCreate();
    form_->ComboBoxModelNo->SetText(model);
    form_->ComboBoxModelNoChange();
    if (form_->ReadStep != tw::app::TForm1::kIdle || form_->WriteStep != tw::app::TForm1::kIdle || form_->PortOpen()) {
      throw std::runtime_error("the form is not idle");
    }
  }
  ~IdleForm() {
    form_->FormDestroy();
    form_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  tw::app::TForm1& Form() { return *form_; }

 private:
  std::string dir_;
  std::unique_ptr<tw::app::TForm1> form_;
};

// Parses `texts` round-robin; one item is one reply.
void ParseAll(benchmark::State& state, const char* model, const std::vector<std::string>& texts) {
  IdleForm idle(model);
  tw::app::TForm1& form = idle.Form();
  std::vector<Reply> replies;
  for (const std::string& t : texts) replies.push_back(Padded(t));
  std::size_t next = 0;
  for (auto _ : state) {
    const Reply& r = replies[next];
    form.ParseReply(r.bytes.data(), r.length);
    if (++next == replies.size()) next = 0;
  }
  benchmark::DoNotOptimize(form.EditDeviceName->Text());
  state.SetItemsProcessed(std::int64_t(state.iterations()));
  // Every reply here must leave both sequences where they were.
  if (form.ReadStep != tw::app::TForm1::kIdle || form.WriteStep != tw::app::TForm1::kIdle) {
    state.SkipWithError("a sequence left its idle mark");
  }
}

const std::vector<std::string> kCrlfMix = {
    "+NAME:Tarnwick-Bench", "OK", "+UART:115200,1,2", "OK", "+ROLE:1", "OK", "+LEMWUUID:FFF3", "OK", "+FOO:unknown",
};
const std::vector<std::string> kBareMix = {
    "+NAME:Tarnwick-Bench", "OKsetLEMRUUID", "+ROLE:S", "OKsetname", "OK115200", "+LEMWUUID:FFF3", "NOT SUPPORT",
    "OK+UNKNOWN",
};

}  // namespace

// CRLF dialect (QM-31D): 35 rows, keyword replies first, acknowledgements last.
BENCHMARK_CAPTURE(ParseAll, crlf_name, "QM-31D", {"+NAME:Tarnwick-Bench"});
BENCHMARK_CAPTURE(ParseAll, crlf_uart, "QM-31D", {"+UART:115200,1,2"});
BENCHMARK_CAPTURE(ParseAll, crlf_role, "QM-31D", {"+ROLE:1"});
BENCHMARK_CAPTURE(ParseAll, crlf_ok, "QM-31D", {"OK"});
BENCHMARK_CAPTURE(ParseAll, crlf_unknown, "QM-31D", {"+FOO:unknown"});
BENCHMARK_CAPTURE(ParseAll, crlf_mix, "QM-31D", kCrlfMix);

// Bare dialect (QM-32D): 15 query rows, then 30 acknowledgements; the last
// one walks every row.
BENCHMARK_CAPTURE(ParseAll, bare_name, "QM-32D", {"+NAME:Tarnwick-Bench"});
BENCHMARK_CAPTURE(ParseAll, bare_ack_first, "QM-32D", {"OKsetname"});
BENCHMARK_CAPTURE(ParseAll, bare_ack_last, "QM-32D", {"OKsetLEMRUUID"});
BENCHMARK_CAPTURE(ParseAll, bare_unknown, "QM-32D", {"OK+UNKNOWN"});
BENCHMARK_CAPTURE(ParseAll, bare_mix, "QM-32D", kBareMix);

BENCHMARK_MAIN();
