#include "cli/stop.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <thread>

#include "cli/stop_request.h"

namespace tw::cli {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kStopSignals) sigaddset(&set, s);
  return set;
}

void Wait() {
  const sigset_t set = StopSet();
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    if (!RequestStop(signal)) _exit(128 + signal);  // asked twice: no more waiting
  }
}

}  // namespace

void WatchStopSignals() {
  const sigset_t set = StopSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread(Wait).detach();
}

std::string StopSignalName(int signal) { return std::string("SIG") + ::sigabbrev_np(signal); }

}  // namespace tw::cli
