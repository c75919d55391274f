// The work on one port, start to end on one session, and the running of
// that work on many ports at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/output.h"
#include "cli/profile.h"

namespace tw::cli {

// Hears the port's progress line.
using Show = std::function<void(const std::string& text)>;

struct WriteChoices {
  int baud = 9600;
  bool verify = false;  // read-all afterwards, and every field written compared
  bool force = false;   // written without first asking the module what it is
};

// Write-all of the profile, once the module has said it is of the
// profile's model.
PortResult WriteOne(const std::string& port, const Profile& profile, const WriteChoices& how, const Show& show);
// Read-all into a profile (PortResult::profile).
PortResult ReadOne(const std::string& port, const protocol::ModelInfo& model, int baud, const Show& show);

// Each port on a thread of its own, at most `jobs` at a time (0: all), with
// a progress line each; the results in the order of `ports`.
std::vector<PortResult> RunOnPorts(const std::vector<std::string>& ports, int jobs,
                                   const std::function<PortResult(const std::string& port, const Show& show)>& work);

}  // namespace tw::cli
