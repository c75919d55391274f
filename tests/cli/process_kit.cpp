#include "process_kit.h"

#include <signal.h>

#include <atomic>
#include <chrono>

namespace tw::test {
namespace {

std::atomic<int> g_serial{0};

ChildProcess::Output FilesIn(const std::string& dir) {
  const std::string base = dir + "/cli-" + std::to_string(g_serial++);
  return {.out = base + ".out", .err = base + ".err"};
}

std::vector<std::string> WithExe(const char* exe, std::vector<std::string> args) {
  args.insert(args.begin(), exe);
  return args;
}

}  // namespace

Cli::Cli(const std::string& dir, const std::vector<std::string>& args)
    : files_(FilesIn(dir)), process_(WithExe(TW_CLI_EXE, args), files_) {}

Ran Cli::Wait() {
  // Far longer than any run here takes, even under a sanitizer; well inside
  // the test's own time-out, so a hang fails here with what it said.
  constexpr auto kLimit = std::chrono::seconds(120);
  Ran r;
  std::optional<int> status = process_.Wait(kLimit);
  if (!status) {
    process_.Signal(SIGKILL);
    status = process_.Wait(kLimit);
  }
  r.status = status.value_or(-1);
  r.out = ReadWhole(files_.out);
  r.err = ReadWhole(files_.err);
  return r;
}

Ran RunCli(const std::string& dir, const std::vector<std::string>& args) { return Cli(dir, args).Wait(); }

Sim::Sim(const std::string& dir, const std::string& name, std::vector<std::string> args)
    : SimProcess(TW_SIM_EXE, [&] {
        args.insert(args.end(), {"--link", dir + "/" + name});
        return args;
      }(), dir, name) {}

}  // namespace tw::test
