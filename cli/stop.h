// Ctrl+C, SIGTERM and SIGHUP: the work on every port stops at its next turn, each
// port is closed and its lock file let go, and the summary says which ports
// did not finish.
#pragma once

#include <functional>
#include <string>

namespace tw::cli {

// Before any other thread starts: the stop signals are blocked in every
// thread and taken by one of their own. A second one ends the program at once.
void WatchStopSignals();

// The signal that asked to stop; 0 while none has.
int StopSignal();
// Its name, "SIGINT".
std::string StopSignalName(int signal);

// Hears the stop while it lives: a session wakes its event loop with it, so
// a wait ends at once rather than at its deadline.
class StopListener {
 public:
  explicit StopListener(std::function<void()> wake);
  ~StopListener();
  StopListener(const StopListener&) = delete;
  StopListener& operator=(const StopListener&) = delete;

 private:
  std::function<void()> wake_;
};

}  // namespace tw::cli
