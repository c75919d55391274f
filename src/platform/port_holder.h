// Which program has a port open, from /proc: what lets the user close the
// right one when the port is busy.
#pragma once

#include <optional>
#include <string>

namespace tw::platform {

struct PortHolder {
  int pid = 0;
  std::string program;  // empty when its name cannot be read
};

// A process with `devicePath` open, found through its open descriptors in
// `procRoot` (/proc/<pid>/fd/*). Of several, the one with an flock on it
// (procRoot/locks) is named first; the maker of a pseudo-terminal, which
// always keeps it open, and this process (unless it holds the flock) last.
// Processes we may not look into are passed over: for an unprivileged user
// only their own can be found.
std::optional<PortHolder> FindPortHolder(const std::string& devicePath, const std::string& procRoot = "/proc");

// The name a process runs under (its comm), or empty.
std::string ProgramName(int pid, const std::string& procRoot = "/proc");

}  // namespace tw::platform
