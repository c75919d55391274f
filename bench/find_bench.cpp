// How fast the module finder is, run through tarnwick-cli against the
// simulator: detect at each rate of the port list (a module that hears only
// that rate), detect on a port nothing answers, and the identification that
// write does before its first setting, on 8 modules at once.
//
//   bench_find [REPEATS]   (default 1)
//
// Times are wall times of the whole tarnwick-cli process (start to exit)
// for detect; for identification, from the start of tarnwick-cli write to
// the first byte of the module's first set command, out of the simulator's
// trace (its stamps are the time of day, to the millisecond). A
// plain harness like bench_cli: every run starts processes and takes
// seconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_process.h"
#include "files.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace {

using tw::test::ChildProcess;
using tw::test::ReadWhole;
using tw::test::SimProcess;
using tw::test::TempDir;
using Clock = std::chrono::steady_clock;

// In the order the finder tries them; the list's own order is the window's.
const std::vector<int> kRates = {9600,   115200, 38400,  2400,    4800,    19200,   57600,
                                 230400, 460800, 921600, 1382400, 1843200, 2764800, 3686400};
const std::vector<std::string> kModels = {"QM-31D", "QM-32D", "QM-31", "QM-32", "RZT-70", "VX-15", "VX-60"};

std::unique_ptr<SimProcess> StartSim(const TempDir& dir, const std::string& name, std::vector<std::string> args) {
  args.insert(args.end(), {"--link", dir.Path() + "/" + name});
  auto sim = std::make_unique<SimProcess>(TW_SIM_PATH, args, dir.Path(), name);
  if (!sim->Started()) throw std::runtime_error(sim->Failure());
  return sim;
}

// Wall milliseconds of `tarnwick-cli detect` on the port; what it printed.
double Detect(const TempDir& dir, const std::string& port, const std::vector<std::string>& extra, std::string& said) {
  std::vector<std::string> args = {TW_CLI_PATH, "detect", "--port", port};
  args.insert(args.end(), extra.begin(), extra.end());
  const auto start = Clock::now();
  ChildProcess cli(args, {.out = dir.Path() + "/cli.out", .err = dir.Path() + "/cli.err"});
  if (!cli.Started() || !cli.Wait(std::chrono::minutes(2))) throw std::runtime_error("tarnwick-cli detect did not end");
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  said = ReadWhole(dir.Path() + "/cli.out");
  if (!said.empty() && said.back() == '\n') said.pop_back();
  return ms;
}

// "HH:MM:SS.mmm" of a trace line, in milliseconds of the day.
long long StampOf(const std::string& line) {
  int h = 0, m = 0, s = 0, ms = 0;
  if (std::sscanf(line.c_str(), "%d:%d:%d.%d", &h, &m, &s, &ms) != 4) return -1;
  return ((h * 60LL + m) * 60 + s) * 1000 + ms;
}

std::string BytesOf(const std::string& line) {
  std::string out;
  std::istringstream hex(line.substr(line.find(" RX") + 3));
  for (std::string byte; hex >> byte;) out += char(std::stoi(byte, nullptr, 16));
  return out;
}

// The local time of day in milliseconds, as the simulator's trace stamps it.
long long NowOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000 + ms;
}

// From `start` to the first set command the module heard, in its trace.
std::optional<long long> IdentificationMs(const std::string& trace, long long start) {
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" RX ") == std::string::npos) continue;
    const long long at = StampOf(line);
    const std::string bytes = BytesOf(line);
    // A bare set command has no "=": its key and value may come in reads of their own.
    if (bytes.find('=') != std::string::npos || (bytes.starts_with("AT+NAME") && !bytes.starts_with("AT+NAME?"))) {
      return at - start;
    }
  }
  return std::nullopt;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void FindAtEachRate(int repeats, bool& ok) {
  std::printf("detect, a module hearing only one rate (median of %d)\n\n", repeats);
  std::printf("%9s %6s %18s %18s\n", "rate", "place", "CRLF (QM-31D) ms", "bare (QM-32D) ms");
  for (std::size_t place = 0; place < kRates.size(); ++place) {
    const int rate = kRates[place];
    double found[2] = {};
    for (int d = 0; d < 2; ++d) {
      const std::string model = d == 0 ? "QM-31D" : "QM-32D";
      std::vector<double> runs;
      for (int i = 0; i < repeats; ++i) {
        TempDir dir;
        auto sim = StartSim(dir, "m", {"--model", model, "--baud", std::to_string(rate)});
        std::string said;
        runs.push_back(Detect(dir, sim->Port(), {}, said));
        if (said.find("baud=" + std::to_string(rate) + " ") != 0) {
          std::fprintf(stderr, "%s at %d: %s\n", model.c_str(), rate, said.c_str());
          ok = false;
        }
      }
      found[d] = Median(runs);
    }
    std::printf("%9d %3zu/%-2zu %18.0f %18.0f\n", rate, place + 1, kRates.size(), found[0], found[1]);
  }
}

void GiveUp(int repeats, bool& ok) {
  std::vector<double> silent;
  for (int i = 0; i < repeats; ++i) {
    TempDir dir;
    auto sim = StartSim(dir, "m", {"--silent"});
    std::string said;
    silent.push_back(Detect(dir, sim->Port(), {}, said));
    if (!said.empty()) ok = false;
  }
  std::printf("\ndetect on a port nothing answers (all %zu rates): %.0f ms\n", kRates.size(), Median(silent));
}

void Identify(bool& ok) {
  constexpr int kModules = 8;
  std::printf("\nwrite of a name to %d modules at once, 9600 Bd: from tarnwick-cli's start to the first setting\n\n",
              kModules);
  std::printf("%8s %16s %16s\n", "model", "fastest ms", "slowest ms");
  for (const std::string& model : kModels) {
    TempDir dir;
    std::vector<std::unique_ptr<SimProcess>> sims;
    for (int i = 0; i < kModules; ++i)
      sims.push_back(StartSim(dir, "m" + std::to_string(i), {"--model", model, "--trace"}));
    std::ofstream(dir.Path() + "/p") << "model=" << model << "\nname=Bench\n";
    std::vector<std::string> args = {TW_CLI_PATH, "write", "--profile", dir.Path() + "/p"};
    for (const auto& s : sims) args.insert(args.end(), {"--port", s->Port()});
    const long long start = NowOfDay();
    ChildProcess cli(args, {.out = dir.Path() + "/cli.out", .err = dir.Path() + "/cli.err"});
    const std::optional<int> status = cli.Started() ? cli.Wait(std::chrono::minutes(2)) : std::nullopt;
    if (status.value_or(-1) != 0) {
      std::fprintf(stderr, "%s: write failed\n%s", model.c_str(), ReadWhole(dir.Path() + "/cli.out").c_str());
      ok = false;
    }
    std::vector<double> ms;
    for (const auto& s : sims) {
      s->Stop();
      if (const auto t = IdentificationMs(s->Trace(), start)) ms.push_back(double(*t));
    }
    if (ms.size() != sims.size()) {
      ok = false;
      continue;
    }
    std::printf("%8s %16.0f %16.0f\n", model.c_str(), *std::min_element(ms.begin(), ms.end()),
                *std::max_element(ms.begin(), ms.end()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  bool ok = true;
  FindAtEachRate(repeats, ok);
  GiveUp(repeats, ok);
  Identify(ok);
  std::printf(
      "\ngoals: any rate found within 5000 ms, a silent port given up within 10000 ms,\n"
      "identification before write within 1500 ms per module.\n");
  return ok ? 0 : 1;
}
