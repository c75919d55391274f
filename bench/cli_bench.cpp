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
#include <spawn.h>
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
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "process_kit.h"

namespace {

using tw::bench::ReadFile;
using tw::bench::Spawn;
using tw::bench::TempDir;

using Clock = std::chrono::steady_clock;

// A simulated module on a port of ours.
class Sim {
 public:
  Sim(const std::string& model, const std::string& dir, int n) : port_(dir + "/m" + std::to_string(n)) {
    out_ = port_ + ".out";
    pid_ = Spawn({TW_SIM_PATH, "--model", model, "--link", port_}, out_, port_ + ".err");
  }
  ~Sim() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool Ready() const { return ReadFile(out_) == "PORT " + port_ + "\n"; }
  const std::string& Port() const { return port_; }

 private:
  std::string port_, out_;
  pid_t pid_ = -1;
};

struct Run {
  double wallMs = 0;
  double cpuMs = 0;  // the program's user + system time
  int status = -1;
  std::string summary;
};

Run WriteAndVerify(const std::string& model, int modules) {
  TempDir dir;
  std::vector<std::unique_ptr<Sim>> sims;
  for (int i = 0; i < modules; ++i) sims.push_back(std::make_unique<Sim>(model, dir.Path(), i));
  const auto ready = Clock::now() + std::chrono::seconds(15);
  while (!std::all_of(sims.begin(), sims.end(), [](const auto& s) { return s->Ready(); })) {
    if (Clock::now() > ready) throw std::runtime_error("the simulators did not publish their ports");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const std::string profile = dir.Path() + "/profile";
  // A field of each kind: text, the UART (the bare models' baud code), the LED.
  const bool bare = model.starts_with("QM-32");
  std::ofstream(profile) << "model=" << model << "\nname=Batch\npin=2468\n" << (bare ? "baud=8" : "uart=115200,1,0")
                         << "\nled=off\n";

  std::vector<std::string> args = {TW_CLI_PATH, "write", "--profile", profile, "--verify", "--jobs", std::to_string(modules)};
  for (const auto& s : sims) args.insert(args.end(), {"--port", s->Port()});
  const auto start = Clock::now();
  const pid_t cli = Spawn(args, dir.Path() + "/cli.out", dir.Path() + "/cli.err");
  int status = 0;
  rusage usage{};
  wait4(cli, &status, 0, &usage);
  Run r;
  r.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  r.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
            (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.summary = ReadFile(dir.Path() + "/cli.out") + ReadFile(dir.Path() + "/cli.err");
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
