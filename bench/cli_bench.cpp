// tarnwick-cli writing and verifying 1, 8 and 32 simulated modules at once:
// the wall time of the whole command and its CPU time per module.
//
//   bench_cli [REPEATS] [MODEL]   (default 3, VX-60; QM-32D for the bare dialect)
//
// Each run starts the simulators (zero latency) and one tarnwick-cli
// process with --jobs equal to the number of ports; the CPU time is the
// program's own (user + system, from wait4), not the simulators'. A plain
// harness like bench_readall: every run takes seconds and starts processes.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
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

struct Run {
  double wallMs = 0;
  double cpuMs = 0;  // the program's user + system time
  int status = -1;
  std::string summary;
};

Run WriteAndVerify(const std::string& model, int modules) {
  TempDir dir;
  // Each on a port of ours, so that nothing depends on the user's runtime directory.
  std::vector<std::unique_ptr<SimProcess>> sims;
  for (int i = 0; i < modules; ++i) {
    const std::string name = "m" + std::to_string(i);
    sims.push_back(std::make_unique<SimProcess>(
        TW_SIM_PATH, std::vector<std::string>{"--model", model, "--link", dir.Path() + "/" + name}, dir.Path(), name));
    if (!sims.back()->Started()) throw std::runtime_error(sims.back()->Failure());
  }
  const std::string profile = dir.Path() + "/profile";
  // A field of each kind: text, the UART (the bare models' baud code), the LED.
  const bool bare = model.starts_with("QM-32");
  std::ofstream(profile) << "model=" << model << "\nname=Batch\npin=2468\n" << (bare ? "baud=8" : "uart=115200,1,0")
                         << "\nled=off\n";

  std::vector<std::string> args = {TW_CLI_PATH, "write", "--profile", profile, "--verify", "--jobs", std::to_string(modules)};
  for (const auto& s : sims) args.insert(args.end(), {"--port", s->Port()});
  const auto start = Clock::now();
  ChildProcess cli(args, {.out = dir.Path() + "/cli.out", .err = dir.Path() + "/cli.err"});
  if (!cli.Started()) throw std::runtime_error("cannot start " + args[0]);
  rusage usage{};
  const std::optional<int> status = cli.Wait(std::chrono::minutes(5), &usage);
  Run r;
  r.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  r.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
            (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
  r.status = status.value_or(-1);
  r.summary = ReadWhole(dir.Path() + "/cli.out") + ReadWhole(dir.Path() + "/cli.err");
  return r;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string model = argc > 2 ? argv[2] : "VX-60";
  std::printf("tarnwick-cli write --verify --jobs N on N x tarnwick-sim --model %s (latency 0), %d run(s) each\n\n",
              model.c_str(), repeats);
  std::printf("%8s %22s %22s %22s %10s\n", "modules", "wall ms (min / med)", "CPU ms (min / med)",
              "CPU ms/module (med)", "wall / 1");
  double single = 0;
  bool ok = true;
  for (int modules : {1, 8, 32}) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < repeats; ++i) {
      const Run r = WriteAndVerify(model, modules);
      if (r.status != 0) {
        std::fprintf(stderr, "%d modules: exit status %d\n%s", modules, r.status, r.summary.c_str());
        ok = false;
      }
      wall.push_back(r.wallMs);
      cpu.push_back(r.cpuMs);
    }
    if (modules == 1) single = Median(wall);
    std::printf("%8d %10.0f / %-9.0f %10.1f / %-9.1f %22.2f %10.2f\n", modules, *std::min_element(wall.begin(), wall.end()),
                Median(wall), *std::min_element(cpu.begin(), cpu.end()), Median(cpu), Median(cpu) / modules,
                Median(wall) / single);
  }
  std::printf(
      "\nwall: from start to exit of tarnwick-cli; wall / 1: median against one module (goal: 32 within 1.5).\n"
      "CPU: tarnwick-cli's user + system time; the simulators' is not counted.\n");
  return ok ? 0 : 1;
}
