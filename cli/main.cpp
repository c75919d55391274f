// tarnwick-cli: reads, writes and finds modules from scripts, on many ports
// at once, with the window's own protocol core.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/stop.h"
#include "cli/terminal.h"

int main(int argc, char** argv) {
  tw::cli::KeepWritingWhenReaderGoes();
  // Ctrl+C ends the work on each port cleanly: the port closed, its lock
  // file removed, and the ports not finished said in the summary.
  tw::cli::WatchStopSignals();
  tw::cli::Options options;
  std::string error;
  if (!tw::cli::ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "tarnwick-cli: %s\n%s", error.c_str(), tw::cli::kUsage);
    // The command line did not parse, so whether --json was meant is read off it.
    if (std::any_of(argv + 1, argv + argc, [](const char* a) { return std::string_view(a) == "--json"; })) {
      tw::cli::PrintJsonError(stdout, error);
    }
    return 2;
  }
  return tw::cli::RunCommand(options);
}
