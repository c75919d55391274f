// What is checked before anything is sent. Each check answers empty when
// all is well, or else why not, said for a person.
#pragma once

#include <string>
#include <vector>

#include "cli/profile.h"

namespace tw::cli {

std::string ModelNamed(const std::string& name, const protocol::ModelInfo*& model);
// One of the rates the window's port list offers.
std::string RateListed(int baud);
std::string LoadProfile(const std::string& path, Profile& profile);
std::string PortsDistinct(const std::vector<std::string>& ports);
// Every port is opened, and let go again at once. Why each one that does
// not open refuses, as the window says it.
std::vector<std::string> PortsThatWillNotOpen(const std::vector<std::string>& ports);

}  // namespace tw::cli
