#include "cli/commands.h"

#include <string.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "app/captions.h"
#include "cli/checks.h"
#include "cli/port_work.h"
#include "cli/session.h"
#include "cli/stop.h"

namespace tw::cli {
namespace {

using protocol::ModelInfo;
using Result = PortResult::Result;

constexpr int kSucceeded = 0, kFailed = 1, kBadInput = 2;

void Say(const std::string& text) { std::fprintf(stderr, "tarnwick-cli: %s\n", text.c_str()); }

// Said on standard error; with --json also as an object on standard output,
// so a script that reads only that still learns why nothing was done.
// Several problems come one to a line: each is said, and each is an object.
int BadInput(const Options& o, const std::string& why) {
  for (std::size_t at = 0; at <= why.size();) {
    const std::size_t nl = std::min(why.find('\n', at), why.size());
    const std::string one = why.substr(at, nl - at);
    Say(one);
    if (o.json) PrintJsonError(stdout, one);
    at = nl + 1;
  }
  return kBadInput;
}

int BadPorts(const Options& o, const std::vector<std::string>& refusals) {
  for (const std::string& why : refusals) BadInput(o, why);
  return kBadInput;
}

void Report(const std::vector<PortResult>& results, bool json, std::FILE* out) {
  if (!json) return PrintSummary(out, results);
  for (const PortResult& r : results) PrintJson(out, r);
}

// A stop signal's own status, as a shell gives a program the signal ended.
int ExitStatus(const std::vector<PortResult>& results) {
  if (const int signal = StopSignal()) return 128 + signal;
  for (const PortResult& r : results) {
    if (r.result != Result::Ok) return kFailed;
  }
  return kSucceeded;
}

bool SaveProfile(const std::string& path, PortResult& r) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << r.profile;
  if (file.flush()) return true;
  r.result = Result::Failed;
  r.error = "cannot write " + path;
  return false;
}

// The window's own, the one its title shows.
std::string Version() { return app::ProgramVersion(); }

const char* DialectName(const ModelInfo& m) { return m.dialect == link::Dialect::Bare ? "bare" : "CRLF"; }

int Read(const Options& o) {
  const ModelInfo* model = nullptr;
  if (std::string why = ModelNamed(o.model, model); !why.empty()) return BadInput(o, why);
  if (model->readList.empty()) return BadInput(o, std::string(model->name) + " has no read-all: it cannot be read");
  if (std::string why = RateListed(o.baud); !why.empty()) return BadInput(o, why);
  if (auto refusals = PortsThatWillNotOpen(o.ports); !refusals.empty()) return BadPorts(o, refusals);
  std::vector<PortResult> results = RunOnPorts(
      o.ports, 1, [&](const std::string& port, const Show& show) { return ReadOne(port, *model, o.baud, show); });
  PortResult& r = results.front();
  if (!o.output.empty() && !r.profile.empty()) SaveProfile(o.output, r);
  if (o.output.empty() && !o.json) std::fputs(r.profile.c_str(), stdout);
  // Standard output may carry the profile: the summary then goes beside it.
  Report(results, o.json, o.output.empty() && !o.json ? stderr : stdout);
  return ExitStatus(results);
}

int Write(const Options& o) {
  Profile profile;
  if (std::string why = LoadProfile(o.profile, profile); !why.empty()) return BadInput(o, why);
  if (!o.model.empty()) {
    const ModelInfo* model = nullptr;
    if (std::string why = ModelNamed(o.model, model); !why.empty()) return BadInput(o, why);
    if (model != profile.model) return BadInput(o, o.profile + " is a profile for " + profile.model->name + ", not for " + model->name);
  }
  if (o.verify && profile.model->readList.empty()) {
    return BadInput(o, std::string(profile.model->name) + " has no read-all: --verify cannot read it back");
  }
  if (std::string why = RateListed(o.baud); !why.empty()) return BadInput(o, why);
  if (std::string why = PortsDistinct(o.ports); !why.empty()) return BadInput(o, why);
  if (auto refusals = PortsThatWillNotOpen(o.ports); !refusals.empty()) return BadPorts(o, refusals);
  std::vector<PortResult> results = RunOnPorts(o.ports, o.jobs, [&](const std::string& port, const Show& show) {
    return WriteOne(port, profile, {.baud = o.baud, .verify = o.verify, .force = o.force}, show);
  });
  for (PortResult& r : results) r.model = profile.model->name;  // also for a port a stop kept from beginning
  Report(results, o.json, stdout);
  return ExitStatus(results);
}

int DetectModule(const Options& o) {
  std::vector<int> rates;
  if (o.baudGiven) {
    if (std::string why = RateListed(o.baud); !why.empty()) return BadInput(o, why);
    rates = {o.baud};
  }
  if (auto refusals = PortsThatWillNotOpen(o.ports); !refusals.empty()) return BadPorts(o, refusals);
  app::FinderResult d;
  {
    ProgressBoard board(o.ports, stderr, ::isatty(::fileno(stderr)) == 1);
    Session session(o.ports.front());
    const int first = rates.empty() ? session.Form().Finder().ProbeOrder().front() : rates.front();
    if (!session.Open(protocol::Catalogue().front(), first, d.error)) {
      d.baud = 0;
    } else {
      d = session.Find(rates, [&board](const app::FinderProgress& p) {
        board.Show(0, p.said.empty() ? "trying " + std::to_string(p.baud) + " Bd, " + std::to_string(p.number) +
                                           " of " + std::to_string(p.total)
                                     : p.said);
      });
    }
  }
  if (const int signal = StopSignal()) {
    Say("stopped by " + StopSignalName(signal));
    return 128 + signal;
  }
  // More than one where the answers cannot tell them apart.
  std::vector<std::string> models;
  for (const ModelInfo* m : d.models) models.emplace_back(m->name);
  const std::string dialect = d.models.empty() ? "" : DialectName(*d.models.front());
  // Nothing answering is a failure like any other, and says so in both forms.
  if (d.baud == 0 && d.error.empty()) d.error = "no module answered on " + o.ports.front();
  if (o.json) {
    std::string list;
    for (const std::string& m : models) list += (list.empty() ? "" : ",") + JsonString(m);
    std::printf("{\"port\":%s,\"baud\":%s,\"model\":%s,\"dialect\":%s,\"error\":%s}\n",
                JsonString(o.ports.front()).c_str(), d.baud ? std::to_string(d.baud).c_str() : "null",
                d.baud ? ("[" + list + "]").c_str() : "null", d.baud ? JsonString(dialect).c_str() : "null",
                d.error.empty() ? "null" : JsonString(d.error).c_str());
  } else if (!d.error.empty()) {
    Say(d.error);
  } else {
    std::string list;
    for (const std::string& m : models) list += (list.empty() ? "" : ",") + m;
    std::printf("baud=%d model=%s dialect=%s\n", d.baud, list.c_str(), dialect.c_str());
  }
  return d.baud > 0 ? kSucceeded : kFailed;
}

int ListModels(const Options& o) {
  for (const ModelInfo& m : protocol::Catalogue()) {
    const ModelFields& fields = FieldsOf(m);
    if (o.json) {
      auto list = [](const std::vector<std::string>& words) {
        std::string out;
        for (const std::string& w : words) out += (out.empty() ? "" : ",") + JsonString(w);
        return "[" + out + "]";
      };
      std::printf("{\"model\":%s,\"dialect\":\"%s\",\"reads\":%s,\"writes\":%s,\"roles\":%s}\n", JsonString(m.name).c_str(),
                  DialectName(m), list(Keys(fields.readable)).c_str(), list(Keys(fields.writable)).c_str(),
                  list(fields.roles).c_str());
      continue;
    }
    std::printf("%s (%s dialect)\n", m.name, DialectName(m));
    std::printf("  reads:  %s\n", fields.readable.empty() ? "(no read-all)" : Joined(Keys(fields.readable)).c_str());
    std::printf("  writes: %s\n", Joined(Keys(fields.writable)).c_str());
    std::printf("  roles:  %s\n", Joined(fields.roles).c_str());
  }
  if (o.json) return kSucceeded;
  std::printf("\nlink modes: %s\nled: on or off\n\nfields:\n", Joined(LinkModeNames()).c_str());
  for (const Field& f : Fields()) std::printf("  %-24s %s\n", f.key, f.what);
  return kSucceeded;
}

}  // namespace

int RunCommand(const Options& o) {
  switch (o.command) {
    case Options::Command::Read:
      return Read(o);
    case Options::Command::Write:
      return Write(o);
    case Options::Command::Detect:
      return DetectModule(o);
    case Options::Command::Models:
      return ListModels(o);
    case Options::Command::Help:
      std::fputs(kUsage, stdout);
      return kSucceeded;
    case Options::Command::Version:
      std::printf("tarnwick-cli %s\n", Version().c_str());
      return kSucceeded;
  }
  return kBadInput;
}

}  // namespace tw::cli
