#include "cli/options.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace tw::cli {

const char* const kUsage =
    "usage: tarnwick-cli read   --port P --model M [--baud B] [-o FILE] [--json]\n"
    "       tarnwick-cli write  --port P [--port P2 ...] --profile FILE [--baud B] [--verify]\n"
    "                           [--jobs N] [--model M] [--force] [--json]\n"
    "       tarnwick-cli detect --port P [--baud B] [--json]\n"
    "       tarnwick-cli models [--json]\n"
    "       tarnwick-cli --help | --version\n"
    "\n"
    "  read     asks the module what it is, then runs the model's read-all and writes a\n"
    "           profile to FILE, or to standard output\n"
    "  write    asks each module what it is, then runs the profile's write-all on it, N ports\n"
    "           at a time (default: all), and waits until it answers again after its restart;\n"
    "           --verify reads each module back and compares the fields written;\n"
    "           --model refuses a profile for another model;\n"
    "           --force writes without asking the module what it is\n"
    "  detect   finds the module's rate and every model its answers fit, asking questions\n"
    "           only (--baud: try that rate only)\n"
    "  models   lists the models, their dialect and the fields each reads and writes\n"
    "\n"
    "  --baud defaults to 9600. --json prints JSON Lines: one object per port (or per\n"
    "  error) on a line of its own.\n"
    "  A port's result: ok, failed, differs (read back otherwise), refused (the module\n"
    "  answered a setting with ERROR or NOT SUPPORT), mismatch (a module certainly of\n"
    "  another model: nothing was set or read), stopped (Ctrl+C or SIGTERM came first).\n"
    "  Exit status: 0 when every port succeeded, 1 when any did not, 2 for bad usage or\n"
    "  input (nothing is sent then), 128 + the signal's number when stopped.\n";

namespace {

// `most`: past it a number is no count (or rate) at all; whether a rate is
// one the port takes is checked later, against the port's own list.
bool ParseCount(const std::string& text, int& out, long most = 1000000) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v <= 0 || v > most) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  o = Options{};
  if (argc < 2) {
    error = "no command";
    return false;
  }
  const std::string command = argv[1];
  using C = Options::Command;
  if (command == "read") o.command = C::Read;
  else if (command == "write") o.command = C::Write;
  else if (command == "detect") o.command = C::Detect;
  else if (command == "models") o.command = C::Models;
  else if (command == "--help" || command == "-h" || command == "help") return true;
  else if (command == "--version") {
    o.command = C::Version;
    return true;
  }
  else {
    error = "unknown command '" + command + "'";
    return false;
  }

  // Which command takes which option.
  auto takes = [&o](std::string_view option) {
    const bool read = o.command == C::Read, write = o.command == C::Write, detect = o.command == C::Detect;
    if (option == "--port" || option == "--baud") return read || write || detect;
    if (option == "--model") return read || write;
    if (option == "-o") return read;
    if (option == "--profile" || option == "--verify" || option == "--jobs" || option == "--force") return write;
    return option == "--json";
  };

  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    std::optional<std::string> inlineValue;
    if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      inlineValue = arg.substr(eq + 1);
      arg.resize(eq);
    }
    if (arg == "--help" || arg == "-h") {
      o.command = C::Help;
      return true;
    }
    if (!takes(arg)) {
      error = (arg.starts_with("-") ? "'" + command + "' takes no option " : "unexpected argument ") + arg;
      return false;
    }
    auto value = [&](std::string& out) {
      if (inlineValue) {
        out = *inlineValue;
      } else if (i + 1 < argc) {
        out = argv[++i];
      } else {
        error = arg + " needs a value";
        return false;
      }
      if (out.empty()) {
        error = arg + " needs a value";
        return false;
      }
      return true;
    };
    std::string text;
    if (arg == "--verify" || arg == "--json" || arg == "--force") {
      if (inlineValue) {
        error = arg + " takes no value";
        return false;
      }
      (arg == "--verify" ? o.verify : arg == "--json" ? o.json : o.force) = true;
    } else if (!value(text)) {
      return false;
    } else if (arg == "--port") {
      o.ports.push_back(text);
    } else if (arg == "--model") {
      o.model = text;
    } else if (arg == "--profile") {
      o.profile = text;
    } else if (arg == "-o") {
      o.output = text;
    } else if (arg == "--baud") {
      if (!ParseCount(text, o.baud, 100000000)) {
        error = "--baud: not a rate: " + text;
        return false;
      }
      o.baudGiven = true;
    } else if (arg == "--jobs") {
      if (!ParseCount(text, o.jobs)) {
        error = "--jobs: not a positive number: " + text;
        return false;
      }
    }
  }

  if (o.command != C::Models && o.ports.empty()) {
    error = "'" + command + "' needs --port";
    return false;
  }
  if ((o.command == C::Read || o.command == C::Detect) && o.ports.size() > 1) {
    error = "'" + command + "' works on one port";
    return false;
  }
  if (o.command == C::Read && o.model.empty()) {
    error = "'read' needs --model";
    return false;
  }
  if (o.command == C::Write && o.profile.empty()) {
    error = "'write' needs --profile";
    return false;
  }
  return true;
}

}  // namespace tw::cli
