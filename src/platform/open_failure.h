// Why a serial port did not open, in terms a person can act on: on Linux it
// is nearly always the device's permissions or another program holding it.
#pragma once

#include <string>

namespace tw::platform {

struct OpenFailure {
  enum class Cause {
    kNone,          // no failure, or no port named at all
    kNoPermission,  // the device's mode, owner and group keep us out
    kInUse,         // another program holds it: exclusive use, flock, or a live lock file
    kVanished,      // nothing at the path (any more): unplugged, or a link left dangling
    kNotAPort,      // something that is neither a character device nor a FIFO
    kRateNotHeld,   // the driver took the rate asked for but runs at another
    kOther,         // anything else; `error` says what
  };
  Cause cause = Cause::kNone;
  int error = 0;  // errno of the step that failed

  // kNoPermission: who the device lets in.
  std::string owner, group;
  unsigned mode = 0;  // permission bits
  bool groupMayUse() const { return (mode & 060) == 060; }

  // kInUse: the program holding the port, when it can be found.
  int holderPid = 0;
  std::string holder;  // its name (/proc/<pid>/comm), or empty

  // kRateNotHeld: what was asked for and what the driver reads back.
  int rateAsked = 0, rateHeld = 0;
};

// The failure an open(2) of `path` ending in `error` stands for, with what
// can be found out about it: the device's owner, group and mode for a
// permission failure, the holding process for a busy device (from `procRoot`).
OpenFailure DiagnoseOpenError(const std::string& path, int error, const std::string& procRoot = "/proc");

// What the system calls an error code of OpenFailure::error or
// PortLoss::error ("Device or resource busy"); empty for one it does not know.
std::string ErrorText(int error);

// A busy port whose holder is known (from its lock file, say).
OpenFailure HeldBy(int pid, const std::string& procRoot = "/proc");

}  // namespace tw::platform
