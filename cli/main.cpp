// tarnwick-cli: reads, writes and finds modules from scripts, on many ports
// at once, with the window's own protocol core.
#include <signal.h>

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/stop.h"

int main(int argc, char** argv) {
  // A reader of our output that goes away (| head) must not kill a write
  // half-way through a module's configuration.
  ::signal(SIGPIPE, SIG_IGN);
  // Ctrl+C ends the work on each port cleanly: the port closed, its lock
  // file removed, and the ports not finished said in the summary.
  tw::cli::WatchStopSignals();
  tw::cli::Options options;
  std::string error;
  if (!tw::cli::ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "tarnwick-cli: %s\n%s", error.c_str(), tw::cli::kUsage);
    return 2;
  }
  return tw::cli::RunCommand(options);
}
