// Ctrl+C, Ctrl+Break and the console closing, as Windows tells a console
// program: a handler the system calls on a thread of its own.
#include <windows.h>

#include <signal.h>
#include <stdlib.h>

#include "cli/stop.h"
#include "cli/stop_request.h"

namespace tw::cli {
namespace {

// Told as the signal a shell would give the same request on Linux, so the
// exit status (128 + it) and the summary read the same.
int SignalOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: return SIGINT;
    case CTRL_BREAK_EVENT: return SIGBREAK;
    default: return SIGTERM;  // the console closed, the user logged off, the system shuts down
  }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const int signal = SignalOf(event);
  if (!RequestStop(signal)) ::_exit(128 + signal);  // asked twice: no more waiting
  // For a closing console the system ends the process when this returns:
  // give the ports the time the system allows (about five seconds) to close.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) ::Sleep(4000);
  return TRUE;
}

}  // namespace

void WatchStopSignals() { ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

std::string StopSignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGBREAK: return "SIGBREAK";
    default: return "SIGTERM";
  }
}

}  // namespace tw::cli
