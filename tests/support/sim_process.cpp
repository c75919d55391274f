#include "sim_process.h"

#include <signal.h>

#include <algorithm>
#include <sstream>

#include "files.h"
#include "wait_for.h"

namespace tw::test {
namespace {

// Generous: the machine running the tests may be busy.
constexpr auto kStartLimit = std::chrono::seconds(15);

}  // namespace

SimProcess::SimProcess(const std::string& exe, std::vector<std::string> args, const std::string& dir,
                       const std::string& name, const std::vector<std::string>& env)
    : out_(dir + "/" + name + ".out"), err_(dir + "/" + name + ".err") {
  const auto link = std::find(args.begin(), args.end(), "--link");
  const std::optional<std::string> wanted =
      link != args.end() && link + 1 != args.end() ? std::optional(*(link + 1)) : std::nullopt;
  args.insert(args.begin(), exe);
  process_.emplace(args, ChildProcess::Output{.out = out_, .err = err_}, env);
  if (!process_->Started()) {
    failure_ = "cannot start " + exe;
    return;
  }
  std::string said;
  const bool spoke = WaitFor(
      [&] {
        said = ReadWhole(out_);
        return said.find('\n') != std::string::npos || !process_->Running();
      },
      kStartLimit, std::chrono::milliseconds(5));
  // Its first line names the port.
  if (spoke && said.starts_with("PORT ") && said.find('\n') != std::string::npos) {
    const std::string port = said.substr(5, said.find('\n') - 5);
    if (!wanted || port == *wanted) {
      port_ = port;
      return;
    }
    failure_ = "the simulator published " + port + ", not " + *wanted;
  } else if (!process_->Running()) {
    // One that gave up says why on its last line.
    std::string trace = Trace();
    while (!trace.empty() && trace.back() == '\n') trace.pop_back();
    failure_ = "the simulator ended: " + trace.substr(trace.find_last_of('\n') + 1);
  } else {
    failure_ = "the simulator did not publish its port: " + said;
  }
  Kill();
}

SimProcess::~SimProcess() { Stop(); }

int SimProcess::Stop() { return process_->Stop().value_or(-1); }

void SimProcess::Kill() {
  process_->Signal(SIGKILL);
  process_->Wait(std::chrono::seconds(15));
}

std::string SimProcess::Trace() const { return ReadWhole(err_); }

std::string SimProcess::Received() const {
  // Lines "hh:mm:ss.mmm RX 41 54 ...".
  std::string bytes;
  std::istringstream lines(Trace());
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 16 || line.compare(12, 4, " RX ") != 0) continue;
    std::istringstream hex(line.substr(16));
    for (std::string pair; hex >> pair;) bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
  }
  return bytes;
}

std::string StateValue(const std::string& stateFile, const std::string& key) {
  std::istringstream lines(ReadWhole(stateFile));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  }
  return "<missing>";
}

}  // namespace tw::test
