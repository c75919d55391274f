// The real tarnwick-sim and tarnwick-cli as processes, through the test kit,
// their output in files of a test's temporary directory.
#pragma once

#include <string>
#include <vector>

#include "child_process.h"
#include "files.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace tw::test {

struct Ran {
  int status = -1;  // exit status; 128 + signal when killed
  std::string out, err;
};

// tarnwick-cli with `args`, started at once; Wait for what it said.
class Cli {
 public:
  Cli(const std::string& dir, const std::vector<std::string>& args);
  // Its end, or the limit's: a run that hangs is killed and its status says so.
  Ran Wait();
  void Signal(int signal) { process_.Signal(signal); }
  // What it has said on standard error so far.
  std::string ErrSoFar() const { return ReadWhole(files_.err); }

 private:
  ChildProcess::Output files_;
  ChildProcess process_;
};

Ran RunCli(const std::string& dir, const std::vector<std::string>& args);

// A simulated module publishing its port as dir/name; its stderr (the trace
// with --trace) in dir/name.err. Stopped with SIGTERM when it goes.
class Sim : public SimProcess {
 public:
  Sim(const std::string& dir, const std::string& name, std::vector<std::string> args);
};

}  // namespace tw::test
