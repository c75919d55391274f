// What the two system halves of stopping (stop.cpp on POSIX, stop_win.cpp)
// share: the one stop asked for, and the listeners that hear it.
#pragma once

namespace tw::cli {

// Records `signal` as the stop asked for and wakes every listener. False,
// waking nobody, when a stop was asked for before: the caller then ends the
// program at once.
bool RequestStop(int signal);

}  // namespace tw::cli
