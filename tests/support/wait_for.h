// Waiting for what another thread, process or the kernel makes true.
#pragma once

#include <chrono>
#include <thread>

namespace tw::test {

// Polls `done` until it holds or `limit` passes; its last answer. The limit
// is generous on purpose: the machine running the tests may be busy, and a
// condition that comes true returns at once.
template <typename Pred>
bool WaitFor(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(20),
             std::chrono::milliseconds every = std::chrono::milliseconds(2)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(every);
  }
  return true;
}

}  // namespace tw::test
