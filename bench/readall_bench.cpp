// Read-all wall time against tarnwick-sim (zero latency), the form driven
// without a display, at two baud-rate selections and for both dialects.
//
//   bench_readall [REPEATS]   (default 3)
//
// A pseudo-terminal moves bytes at memory speed whatever rate is selected,
// so each case also prints the time the same bytes would need on a real line
// (10 bits per byte: start, 8 data, stop). The bytes are counted from the
// simulator's trace and checked against the traffic log.
//
// Not Google Benchmark: every run starts a process and takes a second or
// more, so a plain harness with a few repeats says more than a timing loop.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/main_form.h"
#include "ui/virtual_clock.h"
#include "protocol/catalogue.h"

#include "files.h"
#include "form_kit.h"
#include "pick_item.h"
#include "sim_process.h"

namespace {

using tw::test::PickItem;
using tw::test::ReadWhole;
using tw::test::SimProcess;
using tw::test::TempDir;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The simulator at zero latency, with its trace, which says what crossed the
// port and when.
class Sim {
 public:
  Sim(const std::string& model, const std::string& dir)
      : process_(TW_SIM_PATH, {"--model", model, "--latency", "0", "--trace", "--link", dir + "/sim-port"}, dir) {
    // On a link of ours, so that nothing depends on the user's runtime directory.
    if (!process_.Started()) throw std::runtime_error(process_.Failure());
  }

  // Its trace is complete only once it has ended: it notes an answer after
  // writing it, so the tool may have the answer before the trace has it.
  void Stop() { process_.Stop(); }

  const std::string& Port() const { return process_.Port(); }

  // What its trace says of the exchange. Lines read
  // "hh:mm:ss.mmm RX 41 54 ..." (received) or "... TX ..." (sent).
  struct Traffic {
    long rx = 0;  // bytes the module received: what the tool sent
    long tx = 0;  // bytes the module sent: what the tool received
    int answers = 0;
    // From the first byte of each command to its answer: the module's own
    // share of every step (the bare dialect's completion pause, mostly).
    double moduleMs = 0;
  };
  Traffic Summary() const {
    Traffic t;
    std::stringstream lines(ReadWhole(process_.ErrPath()));
    std::string line;
    double commandAt = -1;
    while (std::getline(lines, line)) {
      if (line.size() < 15 || line[12] != ' ' || line[2] != ':' || line[8] != '.') continue;
      const std::string dir = line.substr(13, 2);
      if (dir != "RX" && dir != "TX") continue;
      const double at = ((std::stoi(line.substr(0, 2)) * 60 + std::stoi(line.substr(3, 2))) * 60 +
                         std::stoi(line.substr(6, 2))) * 1000.0 + std::stoi(line.substr(9, 3));
      long bytes = 0;
      std::stringstream hex(line.substr(15));
      std::string byte;
      while (hex >> byte) ++bytes;
      if (dir == "RX") {
        t.rx += bytes;
        if (commandAt < 0) commandAt = at;
      } else {
        t.tx += bytes;
        ++t.answers;
        // Past midnight the difference goes negative; one step is then lost.
        if (commandAt >= 0 && at >= commandAt) t.moduleMs += at - commandAt;
        commandAt = -1;
      }
    }
    return t;
  }

 private:
  SimProcess process_;
};

// The GUI thread of the benchmark: posted work waits here until the loop
// runs it, and wakes the loop at once, so the loop adds no pumping delay
// of its own to the measured step.
class GuiQueue {
 public:
  void Post(std::function<void()> fn) {
    {
      std::lock_guard<std::mutex> g(lock_);
      work_.push_back(std::move(fn));
    }
    cv_.notify_one();
  }
  // Waits up to `wait` for work, then runs all of it.
  void Pump(std::chrono::microseconds wait) {
    std::deque<std::function<void()>> batch;
    {
      std::unique_lock<std::mutex> lk(lock_);
      cv_.wait_for(lk, wait, [this] { return !work_.empty(); });
      batch.swap(work_);
    }
    for (auto& fn : batch) fn();
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> work_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Run {
  double wallMs = 0;     // click to the end of the sequence
  double clickMs = 0;    // of which the click itself (the port refresh)
  double firstStepMs = 0;   // click to the first answer
  double steadyStepMs = 0;  // the median of the other steps
  unsigned steps = 0;
  int timeouts = 0;
  Sim::Traffic traffic;
  long logSent = 0;   // red bytes in the log, the dialect's line ends left out
  long logReceived = 0;
  bool finished = false;
};

Run ReadAllOnce(const std::string& model, const std::string& baud) {
  TempDir dir;
  Sim sim(model, dir.Path());
  GuiQueue gui;
  Run run;
  {
    tw::app::TForm1 form(tw::app::Environment{
        .postToGui = [&gui](std::function<void()> fn) { gui.Post(std::move(fn)); },
        .listPorts = [&sim] { return std::vector<std::string>{sim.Port()}; },
        .settingsPath = dir.Path() + "/settings",
    });
    form.OnShowMessage = [](const std::string& m) { std::fprintf(stderr, "message: %s\n", m.c_str()); };
    form.OnShowError = [](const std::string& m) { std::fprintf(stderr, "error: %s\n", m.c_str()); };
    form.FormCreate();
    // Time-outs must still fire if a reply goes missing; the virtual clock
    // follows the real one, advanced by the loop below.
    tw::ui::VirtualClock clock(form);
    auto tick = form.TimerRead->OnTimer;
    form.TimerRead->OnTimer = [&run, tick] {
      ++run.timeouts;
      tick();
    };

    PickItem(*form.ComboBoxModelNo, model);
    PickItem(*form.ComboBoxBaudrate, baud);
    form.ComboBoxUartPort->SetText(sim.Port());
    form.ButtonOpenPortClick();
    if (!form.PortOpen()) throw std::runtime_error("cannot open " + sim.Port());

    const Clock::time_point clockBase = Clock::now() - std::chrono::milliseconds(clock.Now());
    auto followRealTime = [&] {
      const auto now = std::int64_t(Ms(Clock::now() - clockBase));
      if (now > clock.Now()) clock.Advance(now - clock.Now());
    };
    // A person clicks a while after opening: the worker is then in its
    // polling rhythm, and the click's port refresh has to wait for it.
    for (const auto settled = Clock::now() + std::chrono::milliseconds(300); Clock::now() < settled;) {
      gui.Pump(std::chrono::microseconds(500));
      followRealTime();
    }

    std::vector<Clock::time_point> stepTimes;
    const Clock::time_point start = Clock::now();
    form.ButtonReadAllInfoClick();
    run.clickMs = Ms(Clock::now() - start);
    stepTimes.push_back(start);
    unsigned lastStep = form.ReadStep;
    const Clock::time_point deadline = start + std::chrono::seconds(60);
    while (form.ReadStep != tw::app::TForm1::kIdle && Clock::now() < deadline) {
      gui.Pump(std::chrono::microseconds(500));
      followRealTime();
      if (form.ReadStep != lastStep) {
        lastStep = form.ReadStep;
        stepTimes.push_back(Clock::now());
      }
    }
    const Clock::time_point end = Clock::now();
    run.finished = form.ReadStep == tw::app::TForm1::kIdle;
    run.wallMs = Ms(end - start);
    if (lastStep != tw::app::TForm1::kIdle) stepTimes.push_back(end);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < stepTimes.size(); ++i) gaps.push_back(Ms(stepTimes[i] - stepTimes[i - 1]));
    if (!gaps.empty()) run.firstStepMs = gaps.front();
    if (gaps.size() > 1) run.steadyStepMs = Median(std::vector<double>(gaps.begin() + 1, gaps.end()));
    run.steps = unsigned(tw::protocol::FindModel(model)->readList.size());

    // The log holds the whole exchange: what was sent in red, what came in
    // blue. The bare dialect adds a red line end before and after each
    // step's command that never goes out.
    for (const auto& r : form.RichEdit1->Runs()) {
      if (r.colour == tw::ui::clRed) run.logSent += long(r.length);
      if (r.colour == tw::ui::clBlue) run.logReceived += long(r.length);
    }
    if (tw::protocol::DialectOf(model) == tw::link::Dialect::Bare) run.logSent -= 4L * (run.steps + 1);

    form.FormDestroy();
    // What the worker posted before it stopped runs while the form is
    // still there; the posted work checks that itself, this only tidies up.
    gui.Pump(std::chrono::microseconds(0));
  }
  sim.Stop();
  run.traffic = sim.Summary();
  return run;
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  struct Case {
    const char* model;
    const char* baud;
    double settleMs;  // how long after its command the worker reads an answer at the latest
  };
  const Case cases[] = {
      {"QM-31D", "9600", 0},
      {"QM-31D", "115200", 0},
      {"QM-32D", "9600", 110},
      {"QM-32D", "115200", 110},
  };

  std::printf("read-all against tarnwick-sim --latency 0, %d run(s) per case; times in ms, min / median\n\n", repeats);
  std::printf("%-7s %7s %5s %17s %15s %15s %15s %13s %15s %6s %13s %9s %11s %9s\n", "model", "baud", "steps",
              "wall", "per step", "first step", "steady step", "module/step", "overhead/step", "settle", "click",
              "timeouts", "bytes tx/rx", "wire");
  bool ok = true;
  for (const Case& c : cases) {
    std::vector<double> wall, perStep, first, steady, module, click, overhead;
    Run last;
    int timeouts = 0;
    for (int i = 0; i < repeats; ++i) {
      Run r = ReadAllOnce(c.model, c.baud);
      const Sim::Traffic& t = r.traffic;
      if (!r.finished) {
        std::fprintf(stderr, "%s at %s: the sequence did not end within 60 s\n", c.model, c.baud);
        ok = false;
      }
      if (r.logSent != t.rx || r.logReceived != t.tx || t.answers != int(r.steps)) {
        std::fprintf(stderr, "%s at %s: the log shows %ld/%ld bytes, the simulator traced %ld/%ld in %d answers\n",
                     c.model, c.baud, r.logSent, r.logReceived, t.rx, t.tx, t.answers);
      }
      wall.push_back(r.wallMs);
      perStep.push_back(r.wallMs / r.steps);
      first.push_back(r.firstStepMs);
      steady.push_back(r.steadyStepMs);
      module.push_back(t.moduleMs / r.steps);
      click.push_back(r.clickMs);
      // On the pseudo-terminal the bytes take no time: what the module does
      // not spend answering is the tool's.
      overhead.push_back((r.wallMs - t.moduleMs) / r.steps);
      timeouts += r.timeouts;
      last = r;
    }
    const double wireMs = double(last.traffic.rx + last.traffic.tx) * 10.0 / std::atof(c.baud) * 1000.0;
    auto pair = [](const std::vector<double>& v) {
      char text[32];
      std::snprintf(text, sizeof text, "%.1f / %.1f", Min(v), Median(v));
      return std::string(text);
    };
    std::printf("%-7s %7s %5u %17s %15s %15s %15s %13s %15s %6.0f %13s %9d %5ld/%-5ld %9.1f\n", c.model, c.baud,
                last.steps, pair(wall).c_str(), pair(perStep).c_str(), pair(first).c_str(), pair(steady).c_str(),
                pair(module).c_str(), pair(overhead).c_str(), c.settleMs, pair(click).c_str(), timeouts,
                last.traffic.rx, last.traffic.tx, wireMs);
  }
  std::printf(
      "\nfirst step: click to the first answer; steady step: the median of the other steps.\n"
      "module/step: the simulator's first byte in to answer out, from its trace (ms resolution).\n"
      "overhead/step: (wall - module time) / steps, the tool's share; settle: when the worker reads\n"
      "a bare answer, counted from its command (a bare answer has no end; a CRLF one is read as it arrives).\n"
      "wire: (bytes tx + rx) x 10 bits / baud, the line time a real port would add; the pseudo-terminal adds none.\n"
      "click: ButtonReadAllInfoClick itself, mostly the port refresh waiting for the worker to park.\n");
  return ok ? 0 : 1;
}
