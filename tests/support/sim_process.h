// The simulator as a process of its own, talked to through the port it
// publishes. Its standard output and error go to files in a directory of
// the caller's; --trace writes to the error file.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

namespace tw::test {

class SimProcess {
 public:
  // Starts `exe` with `args` (the simulator's own options) and waits until it
  // has said its port. Its output goes to dir/name.out and dir/name.err;
  // `env` ("NAME=value") is added to its environment. Started() says whether
  // it published its port, where --link told it to when that is among `args`.
  SimProcess(const std::string& exe, std::vector<std::string> args, const std::string& dir,
             const std::string& name = "sim", const std::vector<std::string>& env = {});
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool Started() const { return !port_.empty(); }
  // The port it published; empty when it did not start.
  const std::string& Port() const { return port_; }
  // Why it did not start: its last words, or that it said nothing in time.
  const std::string& Failure() const { return failure_; }
  // SIGTERM, and its exit status; -1 when it had to be killed. Its state
  // file and trace are complete afterwards, and its link is gone.
  int Stop();
  // Gone at once, as a module whose plug is pulled: its link is left behind.
  void Kill();

  const std::string& ErrPath() const { return err_; }
  std::string Trace() const;
  // The bytes it received, from its trace (--trace), all RX lines joined.
  std::string Received() const;

 private:
  std::string out_, err_;
  std::string port_, failure_;
  std::optional<ChildProcess> process_;
};

// The value of `key` in a simulator's state file, or "<missing>".
std::string StateValue(const std::string& stateFile, const std::string& key);

}  // namespace tw::test
