// How the simulator treats its pty, and why. Measured on Linux 6.18 with a
// Debian 12 userland, as root and as an unprivileged user:
//
//  - Until a slave is first opened the master polls quiet. After the last
//    slave fd closes, the master reports POLLHUP on every poll and read()
//    fails with EIO until a slave is opened again, so a loop that polls
//    only the master would spin while no client is attached.
//  - Bytes written to the master while no slave is open are kept for the
//    next opener, and raw termios set through the master survive a slave's
//    close and reopen.
//  - The application sets TIOCEXCL on its fd. The flag belongs to the slave
//    tty, which lives as long as the master; closing the application's fd
//    does not clear it, and TIOCNXCL on the master does not reach it. So an
//    unprivileged client could open a sim port once and every reopen failed
//    with EBUSY (root is exempt, which hides this in tests run as root).
//  - A slave fd opened by the simulator before the client's open does not
//    stop that open, and TIOCNXCL through it clears the flag.
//  - Termios ioctls on the master act on the slave's settings: a rate the
//    client sets with TCSETS2 (2400, 9600, 38400, 115200 and 1382400 tried)
//    reads back through TCGETS2 on the master, and stays after the client
//    closes. The bytes themselves pass at memory speed whatever the rate.
//
// Hence the simulator opens one slave fd at start and holds it until exit:
// the master then never sees a hang-up while clients come and go, no sleep
// and retry is needed, and the main loop clears a leftover exclusive flag at
// every turn (ReleaseExclusive). The simulator never reads that fd and never
// flocks it, so a client's flock stays the guard against a second client.
#include "sim/pty_port.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

extern "C" int tw_sim_line_rate(int master);

namespace tw::sim {
namespace {

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// A directory only this user may enter. In /tmp someone else could have
// made the name first, so an existing one must be ours and not a link.
bool MakePrivateDir(const std::string& path, std::string& error) {
  if (mkdir(path.c_str(), 0700) == 0) return true;
  if (errno != EEXIST) {
    error = Errno(path);
    return false;
  }
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    error = path + ": exists but is not a directory of this user";
    return false;
  }
  return true;
}

bool IsStaleLink(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  return stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// Beside each link a simulator publishes, a hidden file it holds an flock on
// while it lives ("dir/.name.lock"; the window lists no hidden names). The
// kernel lets go of it when the process ends, SIGKILL included, so a link
// whose lock is free was left by a simulator that is gone, whatever its
// target leads to now: a pts number is soon handed to another terminal.
std::string LockPathOf(const std::string& link) {
  const std::size_t slash = link.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  return link.substr(0, name) + "." + link.substr(name) + ".lock";
}

// The lock of each link this process published, held until RemoveLink.
std::map<std::string, int>& HeldLocks() {
  static std::map<std::string, int> held;
  return held;
}

struct LinkLock {
  int fd = -1;        // held when >= 0
  bool left = false;  // the file was there: a simulator that is gone made it
};

LinkLock TakeLinkLock(const std::string& link) {
  const std::string path = LockPathOf(link);
  LinkLock lock;
  lock.fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock.fd < 0 && errno == EEXIST) {
    lock.left = true;
    lock.fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  }
  if (lock.fd >= 0 && flock(lock.fd, LOCK_EX | LOCK_NB) != 0) {
    close(lock.fd);
    lock.fd = -1;
  }
  return lock;
}

bool PointsAt(const std::string& path, const std::string& target) {
  char buffer[4096];
  ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
  return n > 0 && std::string(buffer, static_cast<std::size_t>(n)) == target;
}

}  // namespace

Pty::~Pty() {
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

bool Pty::Open(std::string& error) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    error = Errno("posix_openpt");
    return false;
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    error = Errno("ptsname");
    return false;
  }
  slavePath_ = name;
  // Termios set through the master apply to the slave: the client finds a
  // raw line even if it never configures one.
  termios t{};
  if (tcgetattr(master_, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
  }
  slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    error = Errno(slavePath_);
    return false;
  }
  return true;
}

void Pty::ReleaseExclusive() {
  int exclusive = 0;
  if (ioctl(slave_, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) ioctl(slave_, TIOCNXCL);
}

int Pty::LineRate() const { return tw_sim_line_rate(master_); }

std::string PortDirectory(std::string& error) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0' && access(runtime, W_OK | X_OK) == 0) {
    std::string base = std::string(runtime) + "/tarnwick";
    std::string ignored;
    if (MakePrivateDir(base, ignored) && MakePrivateDir(base + "/ports", ignored))
      return base + "/ports";
  }
  // The temporary directory ($TMPDIR, else /tmp), as the window looks there.
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  std::string base = ((ec ? std::filesystem::path("/tmp") : temp) / ("tarnwick-" + std::to_string(getuid()))).string();
  if (!MakePrivateDir(base, error) || !MakePrivateDir(base + "/ports", error)) return {};
  return base + "/ports";
}

Publish PublishLinkAt(const std::string& path, const std::string& target, std::string& error) {
  LinkLock lock = TakeLinkLock(path);
  if (lock.fd < 0) {
    // A live simulator holds the name (or its lock file cannot be made,
    // and then nothing tells a live one from a dead one: keep out).
    error = path + ": in use";
    return Publish::Taken;
  }
  Publish result = Publish::Taken;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (symlink(target.c_str(), path.c_str()) == 0) {
      result = Publish::Done;
      break;
    }
    if (errno != EEXIST) {
      error = Errno(path);
      result = Publish::Failed;
      break;
    }
    // A link of a simulator that is gone is ours to replace wherever it
    // leads, even here: a restarted simulator often gets the dead one's pts
    // number back, and a new link is how a window that saw the old terminal
    // go tells this module back from someone else's terminal under a reused
    // number. One made otherwise (by hand, a socat user) is replaced only
    // when its target is gone; a live one only costs a suffix.
    if (!lock.left && !PointsAt(path, target) && !IsStaleLink(path)) break;
    unlink(path.c_str());
  }
  if (result == Publish::Done) {
    HeldLocks()[path] = lock.fd;
    return result;
  }
  if (!lock.left) unlink(LockPathOf(path).c_str());
  close(lock.fd);
  if (result == Publish::Taken) error = path + ": in use";
  return result;
}

std::string PublishLink(const std::string& dir, const std::string& base,
                        const std::string& target, std::string& error) {
  for (int n = 1; n < 100; ++n) {
    std::string path = dir + "/" + base + (n == 1 ? "" : "-" + std::to_string(n));
    switch (PublishLinkAt(path, target, error)) {
      case Publish::Done: return path;
      case Publish::Failed: return {};
      case Publish::Taken: break;
    }
  }
  return {};
}

void RemoveLink(const std::string& path, const std::string& target) {
  if (PointsAt(path, target)) unlink(path.c_str());
  const auto held = HeldLocks().find(path);
  if (held == HeldLocks().end()) return;
  unlink(LockPathOf(path).c_str());  // while still held: nobody has it yet
  close(held->second);
  HeldLocks().erase(held);
}

}  // namespace tw::sim
