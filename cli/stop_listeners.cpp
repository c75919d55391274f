#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "cli/stop.h"
#include "cli/stop_request.h"

namespace tw::cli {
namespace {

std::atomic<int> g_signal{0};
std::mutex g_lock;
std::vector<std::function<void()>*> g_wakes;

}  // namespace

bool RequestStop(int signal) {
  if (g_signal.exchange(signal) != 0) return false;
  std::lock_guard<std::mutex> g(g_lock);
  for (const auto* wake : g_wakes) (*wake)();
  return true;
}

int StopSignal() { return g_signal.load(); }

StopListener::StopListener(std::function<void()> wake) : wake_(std::move(wake)) {
  std::lock_guard<std::mutex> g(g_lock);
  g_wakes.push_back(&wake_);
}

StopListener::~StopListener() {
  std::lock_guard<std::mutex> g(g_lock);
  std::erase(g_wakes, &wake_);
}

}  // namespace tw::cli
