// The real tarnwick-sim and tarnwick-cli as processes, their output in
// files of a test's temporary directory.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tw::test {

std::string ReadWhole(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

struct Ran {
  int status = -1;  // exit status; 128 + signal when killed
  std::string out, err;
};

// tarnwick-cli with `args`, started at once; Wait for what it said.
class Cli {
 public:
  Cli(const std::string& dir, const std::vector<std::string>& args);
  ~Cli();
  Cli(const Cli&) = delete;
  Cli& operator=(const Cli&) = delete;
  Ran Wait();
  void Signal(int signal);
  // What it has said on standard error so far.
  std::string ErrSoFar() const { return ReadWhole(err_); }

 private:
  pid_t pid_ = -1;
  std::string out_, err_;
};

Ran RunCli(const std::string& dir, const std::vector<std::string>& args);

// A simulated module publishing its port as dir/name; its stderr (the trace
// with --trace) in dir/name.err. Stopped with SIGTERM when it goes.
class Sim {
 public:
  Sim(const std::string& dir, const std::string& name, const std::vector<std::string>& args);
  ~Sim();
  Sim(const Sim&) = delete;
  Sim& operator=(const Sim&) = delete;
  const std::string& Port() const { return port_; }
  bool Started() const { return !port_.empty(); }
  // Stops it: its state file and trace are complete afterwards.
  void Stop();
  std::string Trace() const { return ReadWhole(err_); }
  // The bytes it received, from its trace (--trace), all RX lines joined.
  std::string Received() const;

 private:
  pid_t pid_ = -1;
  std::string port_, out_, err_;
};

// The value of `key` in a simulator's state file, or "<missing>".
std::string StateValue(const std::string& stateFile, const std::string& key);

}  // namespace tw::test
