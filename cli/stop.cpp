#include "cli/stop.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace tw::cli {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> g_signal{0};
std::mutex g_lock;
std::vector<std::function<void()>*> g_wakes;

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
    if (g_signal.exchange(signal) != 0) _exit(128 + signal);  // asked twice: no more waiting
    std::lock_guard<std::mutex> g(g_lock);
    for (const auto* wake : g_wakes) (*wake)();
  }
}

}  // namespace

void WatchStopSignals() {
  const sigset_t set = StopSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread(Wait).detach();
}

int StopSignal() { return g_signal.load(); }

std::string StopSignalName(int signal) { return std::string("SIG") + ::sigabbrev_np(signal); }

StopListener::StopListener(std::function<void()> wake) : wake_(std::move(wake)) {
  std::lock_guard<std::mutex> g(g_lock);
  g_wakes.push_back(&wake_);
}

StopListener::~StopListener() {
  std::lock_guard<std::mutex> g(g_lock);
  std::erase(g_wakes, &wake_);
}

}  // namespace tw::cli
