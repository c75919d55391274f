// The command line: a command and its options.
#pragma once

#include <string>
#include <vector>

namespace tw::cli {

extern const char* const kUsage;

struct Options {
  enum class Command { Read, Write, Detect, Models, Help, Version } command = Command::Help;
  std::vector<std::string> ports;
  std::string model;    // read: the module's; write: checked against the profile's
  int baud = 9600;      // the window's preselected rate
  bool baudGiven = false;
  std::string profile;  // write
  std::string output;   // read: -o
  bool verify = false;
  bool force = false;   // write: without asking the module's model first
  int jobs = 0;         // 0: every port at once
  bool json = false;
};

// False, with why, for a command line that makes no sense: unknown command
// or option, a missing or stray value, an option the command does not take.
// Whether a model, a rate or a profile is right is the commands' to say.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

}  // namespace tw::cli
