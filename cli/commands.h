// The four commands, each step of each one a line.
#pragma once

#include "cli/options.h"

namespace tw::cli {

// Exit status: 0 every port succeeded, 1 one failed or differed, 2 bad
// usage or input (nothing sent).
int RunCommand(const Options& options);

}  // namespace tw::cli
