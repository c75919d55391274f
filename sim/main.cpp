// tarnwick-sim: plays one Bluetooth serial module on a pseudo-terminal, or on
// a unix socket.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/model.h"
#include "sim/module.h"
#include "sim/outbox.h"
#include "sim/pty_port.h"
#include "sim/socket_port.h"
#include "sim/state_file.h"

namespace {

using tw::sim::Millis;

constexpr std::string_view kUsage =
    "usage: tarnwick-sim [options]\n"
    "  --model NAME   QM-31D (default), QM-32D, QM-31, QM-32, RZT-70, VX-15 or VX-60\n"
    "  --latency MS   wait this long before each answer (default 0)\n"
    "  --chunk N      send answers in writes of N bytes, 2 ms apart (default: whole)\n"
    "  --gap MS       with --chunk: this long between the writes instead of 2 ms\n"
    "  --pause MS     input rest that ends a command of QM-32D/QM-32 (default 30)\n"
    "  --silent       never answer\n"
    "  --refuse       refuse every set command (ERROR, or NOT SUPPORT in the bare dialect)\n"
    "  --unanswered KEY  never answer the query of the setting KEY (a --state key, e.g. pin)\n"
    "  --at-once      QM-32D/QM-32: answer each query as soon as it is whole, without the\n"
    "                 pause, and AT+RESET at once with a plain OK\n"
    "  --frames       take HID frames as frames (and ignore them) whatever the model;\n"
    "                 without it only a model with HID tools does, and any other takes\n"
    "                 a frame's bytes for the start of a command line\n"
    "  --baud B       hear only a client whose port is set to B Bd; input at any\n"
    "                 other rate is ignored, as a real module hears only noise\n"
    "  --state FILE   load the settings from FILE and save them there\n"
    "  --trace        log every byte received (RX) and sent (TX) to stderr\n"
    "  --link PATH    publish the port as PATH instead of the virtual-port directory\n"
    "  --socket PATH  serve a unix socket at PATH instead of a pseudo-terminal (one\n"
    "                 client at a time; a socket carries no rate, so no --baud)\n"
    "Prints \"PORT <link>\" (or the socket's path) on stdout once the port is ready; runs\n"
    "until SIGINT or SIGTERM.\n";

// Housekeeping period of the loop when nothing is due (see pty_port.cpp).
constexpr Millis kIdleTurn{20};
// How long a write may wait for room before the rest of an answer is lost,
// as on a serial line that nobody listens to.
constexpr int kWriteWaitMs = 100;

struct Options {
  std::string model = "QM-31D";
  long latency = 0;
  long chunk = 0;
  long gap = 2;
  long pause = 30;
  bool silent = false;
  bool refuse = false;
  std::string unanswered;
  bool atOnce = false;
  bool frames = false;
  long baud = 0;  // 0: any rate
  bool trace = false;
  std::string state;
  std::string link;
  std::string socket;
};

volatile sig_atomic_t g_stop = 0;

void OnStopSignal(int) { g_stop = 1; }

bool ParseNumber(const std::string& text, long& out) {
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || value < 0) return false;
  out = value;
  return true;
}

// Accepts "--opt value" and "--opt=value". Returns false after printing why.
bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::optional<std::string> inlineValue;
    if (std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      inlineValue = arg.substr(eq + 1);
      arg.resize(eq);
    }
    auto value = [&](std::string& out) {
      if (inlineValue) {
        out = *inlineValue;
      } else if (i + 1 < argc) {
        out = argv[++i];
      } else {
        std::fprintf(stderr, "tarnwick-sim: %s needs a value\n", arg.c_str());
        return false;
      }
      return true;
    };
    auto number = [&](long& out) {
      std::string text;
      if (!value(text)) return false;
      if (ParseNumber(text, out)) return true;
      std::fprintf(stderr, "tarnwick-sim: %s: not a number: %s\n", arg.c_str(), text.c_str());
      return false;
    };
    bool ok = true;
    if (arg == "--model") ok = value(o.model);
    else if (arg == "--latency") ok = number(o.latency);
    else if (arg == "--chunk") ok = number(o.chunk);
    else if (arg == "--gap") ok = number(o.gap);
    else if (arg == "--pause") ok = number(o.pause);
    else if (arg == "--state") ok = value(o.state);
    else if (arg == "--link") ok = value(o.link);
    else if (arg == "--socket") ok = value(o.socket);
    else if (arg == "--baud") ok = number(o.baud);
    else if (arg == "--silent") o.silent = true;
    else if (arg == "--refuse") o.refuse = true;
    else if (arg == "--unanswered") ok = value(o.unanswered);
    else if (arg == "--at-once") o.atOnce = true;
    else if (arg == "--frames") o.frames = true;
    else if (arg == "--trace") o.trace = true;
    else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage.data(), stdout);
      std::exit(0);
    } else {
      std::fprintf(stderr, "tarnwick-sim: unknown option %s\n%s", arg.c_str(), kUsage.data());
      return false;
    }
    if (!ok) return false;
  }
  if (!o.socket.empty() && (o.baud > 0 || !o.link.empty())) {
    std::fprintf(stderr, "tarnwick-sim: --socket takes neither --baud nor --link\n%s", kUsage.data());
    return false;
  }
  if (tw::sim::FindModel(o.model) == nullptr) {
    std::fprintf(stderr, "tarnwick-sim: unknown model %s\n%s", o.model.c_str(), kUsage.data());
    return false;
  }
  return true;
}

Millis Now() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - start);
}

void TraceLine(const std::string& text) {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  std::fprintf(stderr, "%02d:%02d:%02d.%03d %s\n", local.tm_hour, local.tm_min, local.tm_sec,
               static_cast<int>(ms.count()), text.c_str());
}

void TraceBytes(const char* direction, std::string_view bytes) {
  std::string text = direction;
  char hex[4];
  for (char c : bytes) {
    std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(c));
    text += hex;
  }
  TraceLine(text);
}

// Writes all of `bytes` unless the client leaves the port full for too long
// (or, on a socket, there is no client: fd -1).
void WriteAll(int fd, std::string_view bytes, bool trace) {
  std::size_t done = 0;
  while (fd >= 0 && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    pollfd p{fd, POLLOUT, 0};
    if (n < 0 && errno == EAGAIN && poll(&p, 1, kWriteWaitMs) > 0 && (p.revents & POLLOUT)) continue;
    break;
  }
  if (trace) TraceBytes("TX", bytes.substr(0, done));
  if (done < bytes.size() && trace)
    TraceLine("-- lost " + std::to_string(bytes.size() - done) + " bytes: nobody reads the port");
}

// What the loop needs of the port it serves.
class Line {
 public:
  virtual ~Line() = default;
  virtual int PollFd() const = 0;
  // After PollFd was ready with `revents`: the bytes received, if any.
  virtual std::size_t Take(short revents, char* buffer, std::size_t size) = 0;
  // Where answers go, or -1 while nobody would hear them.
  virtual int AnswerFd() const = 0;
  // The rate the client set on its end, or -1 when the line carries none.
  virtual int Rate() const = 0;
  virtual void EndTurn() {}
};

class PtyLine final : public Line {
 public:
  explicit PtyLine(tw::sim::Pty& pty) : pty_(pty) {}
  int PollFd() const override { return pty_.master(); }
  std::size_t Take(short revents, char* buffer, std::size_t size) override {
    if (!(revents & POLLIN)) {
      // Cannot happen while the slave fd is held; never spin if it does.
      usleep(static_cast<useconds_t>(kIdleTurn.count()) * 1000);
      return 0;
    }
    ssize_t n = read(pty_.master(), buffer, size);
    // Before anything is answered: a client that took the port and then
    // wrote may close and reopen it as soon as it has its answer.
    pty_.ReleaseExclusive();
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  int AnswerFd() const override { return pty_.master(); }
  int Rate() const override { return pty_.LineRate(); }
  void EndTurn() override { pty_.ReleaseExclusive(); }  // also for clients that open and close without a word

 private:
  tw::sim::Pty& pty_;
};

class SocketLine final : public Line {
 public:
  explicit SocketLine(tw::sim::SocketPort& socket) : socket_(socket) {}
  int PollFd() const override { return socket_.PollFd(); }
  std::size_t Take(short, char* buffer, std::size_t size) override { return socket_.Serve(buffer, size); }
  int AnswerFd() const override { return socket_.client(); }
  int Rate() const override { return -1; }

 private:
  tw::sim::SocketPort& socket_;
};

class Simulator {
 public:
  Simulator(const Options& o, const tw::sim::ModelDef& model, tw::sim::Values values)
      : o_(o),
        module_(model, std::move(values), Millis{o.pause}),
        outbox_(Millis{o.latency}, static_cast<std::size_t>(o.chunk), Millis{o.gap}) {
    module_.RefuseSets(o.refuse);
    module_.LeaveUnanswered(o.unanswered);
    module_.AnswerAtOnce(o.atOnce);
    module_.TakeFrames(o.frames);
  }

  int Run(Line& line, const sigset_t& waitMask) {
    char buffer[4096];
    while (!g_stop) {
      Millis now = Now();
      Millis next = now + kIdleTurn;
      if (auto d = module_.NextDeadline()) next = std::min(next, *d);
      if (auto d = outbox_.NextDue()) next = std::min(next, *d);
      Millis wait = std::max(Millis{0}, next - now);
      timespec timeout{static_cast<time_t>(wait.count() / 1000),
                       static_cast<long>(wait.count() % 1000) * 1000000L};
      pollfd p{line.PollFd(), POLLIN, 0};
      int ready = ppoll(&p, 1, &timeout, &waitMask);
      if (ready < 0 && errno != EINTR) {
        std::perror("tarnwick-sim: poll");
        return 1;
      }
      now = Now();
      if (ready > 0) {
        if (std::size_t n = line.Take(p.revents, buffer, sizeof buffer))
          Received(std::string_view(buffer, n), now, line.Rate());
      }
      Forward(module_.Advance(now), now);
      for (const std::string& piece : outbox_.TakeDue(now)) WriteAll(line.AnswerFd(), piece, o_.trace);
      line.EndTurn();
    }
    return 0;
  }

  void SaveState() {
    std::string error;
    if (!o_.state.empty() &&
        !tw::sim::SaveState(o_.state, module_.values(), module_.model().name, error))
      std::fprintf(stderr, "tarnwick-sim: %s\n", error.c_str());
  }

 private:
  // `rate`: what the client's side of the line is set to. The pty carries
  // no rate, so a client at the wrong one would otherwise be heard anyway.
  void Received(std::string_view bytes, Millis now, int rate) {
    if (o_.trace) TraceBytes("RX", bytes);
    if (o_.baud > 0 && rate != o_.baud) {
      if (o_.trace)
        TraceLine("-- ignored " + std::to_string(bytes.size()) + " bytes at " + std::to_string(rate) + " Bd");
      return;
    }
    if (!o_.silent) Forward(module_.Receive(bytes, now), now);
  }

  void Forward(const std::string& answer, Millis now) {
    outbox_.Push(answer, now);
    if (o_.trace) {
      for (const std::string& note : module_.TakeNotes()) TraceLine("-- " + note);
    } else {
      module_.TakeNotes();
    }
    if (module_.TakeChanged()) SaveState();
  }

  const Options& o_;
  tw::sim::Module module_;
  tw::sim::Outbox outbox_;
};

const char* DialectName(const tw::sim::ModelDef& model) {
  return model.dialect == tw::sim::Dialect::Crlf ? "CRLF" : "bare";
}

int ServeSocket(const Options& o, const tw::sim::ModelDef& model, Simulator& sim, const sigset_t& waitMask) {
  tw::sim::SocketPort socket;
  std::string error;
  if (!socket.Listen(o.socket, error)) {
    std::fprintf(stderr, "tarnwick-sim: cannot serve the socket: %s\n", error.c_str());
    return 1;
  }
  sim.SaveState();
  std::fprintf(stderr, "tarnwick-sim: %s (%s dialect) on socket %s%s%s\n", o.model.c_str(), DialectName(model),
               o.socket.c_str(), o.silent ? ", silent" : "", o.refuse ? ", refusing sets" : "");
  std::printf("PORT %s\n", o.socket.c_str());
  std::fflush(stdout);
  SocketLine line(socket);
  int status = sim.Run(line, waitMask);
  sim.SaveState();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) return 2;
  const tw::sim::ModelDef& model = *tw::sim::FindModel(o.model);

  tw::sim::Values values = tw::sim::FactoryValues(model);
  std::string error;
  if (!o.state.empty()) {
    std::vector<std::string> warnings;
    if (!tw::sim::LoadState(o.state, values, warnings, error)) {
      std::fprintf(stderr, "tarnwick-sim: %s\n", error.c_str());
      return 1;
    }
    for (const std::string& w : warnings)
      std::fprintf(stderr, "tarnwick-sim: %s: %s\n", o.state.c_str(), w.c_str());
  }
  // After the state: where it listens is what it reports, whatever was kept.
  if (o.baud > 0) tw::sim::ListenAt(values, static_cast<int>(o.baud));

  // Signals are blocked except inside ppoll, so a stop request can never
  // slip in between the check of g_stop and the wait.
  sigset_t stopSignals, waitMask;
  sigemptyset(&stopSignals);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals, s);
  sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &stop, nullptr);
  signal(SIGPIPE, SIG_IGN);

  Simulator sim(o, model, std::move(values));
  if (!o.socket.empty()) return ServeSocket(o, model, sim, waitMask);

  tw::sim::Pty pty;
  if (!pty.Open(error)) {
    std::fprintf(stderr, "tarnwick-sim: %s\n", error.c_str());
    return 1;
  }
  std::string link;
  if (!o.link.empty()) {
    if (tw::sim::PublishLinkAt(o.link, pty.slavePath(), error) == tw::sim::Publish::Done)
      link = o.link;
  } else if (std::string dir = tw::sim::PortDirectory(error); !dir.empty()) {
    link = tw::sim::PublishLink(dir, "sim-" + o.model, pty.slavePath(), error);
  }
  if (link.empty()) {
    std::fprintf(stderr, "tarnwick-sim: cannot publish the port: %s\n", error.c_str());
    return 1;
  }

  sim.SaveState();  // the file exists, with every key, from the start
  std::string rate = o.baud > 0 ? ", only at " + std::to_string(o.baud) + " Bd" : "";
  std::fprintf(stderr, "tarnwick-sim: %s (%s dialect) on %s%s%s%s\n", o.model.c_str(),
               DialectName(model),
               pty.slavePath().c_str(), o.silent ? ", silent" : "", o.refuse ? ", refusing sets" : "",
               rate.c_str());
  std::printf("PORT %s\n", link.c_str());
  std::fflush(stdout);

  PtyLine line(pty);
  int status = sim.Run(line, waitMask);
  sim.SaveState();
  tw::sim::RemoveLink(link, pty.slavePath());
  return status;
}
