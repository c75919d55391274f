// UUCP lock files ("LCK..ttyUSB0" in /run/lock): the port lock that Linux
// serial tools agree on. flock and TIOCEXCL only keep out tools that happen to
// use them; most terminal programs look for this file instead.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tw::platform {

// Where lock files live, in the order they are looked in. /var/lock is
// usually a link to /run/lock; it counts on systems where it is not.
std::vector<std::string> DefaultLockDirectories();

// The lock file's name for a device: "LCK..ttyUSB0" for /dev/ttyUSB0,
// "LCK..pts_3" for /dev/pts/3. Links are followed first, so a by-id link or a
// simulator's published port locks the device other tools open by its own
// name. A path that does not resolve is taken as it is.
std::string UucpLockName(const std::string& devicePath);
// Every name a lock on this path goes by: the device's own first and, for a
// link in `linkDirectory` or below it, the link's base name ("LCK..ttyV0"
// for a socat link /dev/ttyV0), which a program given the link locks
// instead. A link elsewhere is a private name that unrelated ports may share
// (a simulator's "port" in each test's own directory): locked, it would keep
// one from the other.
std::vector<std::string> UucpLockNames(const std::string& devicePath, const std::string& linkDirectory = "/dev");

// One lock, held from Take to Release (or destruction).
//
// A lock file holds a decimal PID as its first word ("%10d\n" as we write
// it; some tools follow it with their name and user). It counts while that
// process lives. A dead PID, or text with no PID in front, is stale: other
// tools remove it too, and so do we. So is our own PID: the caller takes the
// lock only after flock has ruled out another SerialPort here, so such a file
// is a leftover of an earlier process that had our PID.
class UucpLock {
 public:
  enum class Outcome {
    kTaken,     // the file is ours until Release
    kNotTaken,  // nobody alive holds it, but we could not take it (no writable directory, say)
    kBusy,      // a live process holds it
  };

  // `linkDirectory`: see UucpLockNames.
  explicit UucpLock(std::vector<std::string> directories = DefaultLockDirectories(),
                    std::string linkDirectory = "/dev");
  ~UucpLock() { Release(); }
  UucpLock(const UucpLock&) = delete;
  UucpLock& operator=(const UucpLock&) = delete;

  // Every name of the path counts (UucpLockNames), both for a live lock of
  // another process and for the lock we take.
  //
  // True when a lock file in any of the directories names a live process
  // other than this one. Reads only: callers ask before touching the device.
  bool HeldByAnother(const std::string& devicePath) const { return HolderOf(devicePath) != 0; }
  // The live process other than this one that a lock file names, or 0.
  int HolderOf(const std::string& devicePath) const;
  // Takes the lock in the first directory that exists, replacing a stale
  // one; kTaken only when it holds every name, kBusy (holding none) when
  // any is held. Releases whatever this object held before.
  Outcome Take(const std::string& devicePath);
  // Removes each file that still names this process; nothing held is fine.
  void Release();

  // Runs just before each name's file is taken, with that file's path: the
  // moment another program may take the name first. Tests race us there.
  void BeforeEachName(std::function<void(const std::string& file)> hook) { beforeEachName_ = std::move(hook); }

 private:
  Outcome TakeFile(const std::string& dir, const std::string& name);

  std::vector<std::string> directories_;
  std::string linkDirectory_;
  std::vector<std::string> held_;  // paths of the files we hold
  std::function<void(const std::string&)> beforeEachName_;
};

}  // namespace tw::platform
