#include "platform/uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tw::platform {
namespace {

constexpr const char* kLockDirectories[] = {"/run/lock", "/var/lock"};

struct LockFile {
  enum State { kAbsent, kUnreadable, kGarbage, kPid } state;
  pid_t pid = 0;
};

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

LockFile ParseLock(std::string_view text) {
  const char* const last = text.data() + text.size();
  int pid = 0;
  const auto [end, ec] = std::from_chars(std::find_if_not(text.data(), last, IsSpace), last, pid);
  // "123abc" is no PID; "123 tool user" is.
  if (ec != std::errc() || pid <= 0 || (end != last && !IsSpace(*end))) return {LockFile::kGarbage};
  return {LockFile::kPid, pid};
}

LockFile ReadLock(const std::string& file) {
  // No following links and no waiting on a FIFO: whatever sits at the name
  // in a world-writable directory, it cannot make us read elsewhere or hang.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {LockFile::kAbsent};
    return {errno == ELOOP ? LockFile::kGarbage : LockFile::kUnreadable};
  }
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char text[128];
  // pread, not read: the link tests watch read() for the port's own traffic.
  const ssize_t n = regular ? ::pread(fd, text, sizeof text, 0) : -1;
  ::close(fd);
  if (!regular) return {LockFile::kGarbage};
  if (n < 0) return {LockFile::kUnreadable};
  return ParseLock(std::string_view(text, std::size_t(n)));
}

// Empty when the path does not resolve.
std::string RealPath(const std::string& path) {
  std::string resolved;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    resolved = real;
    std::free(real);
  }
  return resolved;
}

bool Alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

bool HeldByOther(const LockFile& lock) {
  return lock.state == LockFile::kPid && lock.pid != ::getpid() && Alive(lock.pid);
}

}  // namespace

std::vector<std::string> DefaultLockDirectories() {
  return {std::begin(kLockDirectories), std::end(kLockDirectories)};
}

std::string UucpLockName(const std::string& devicePath) {
  std::string name = RealPath(devicePath);
  if (name.empty()) name = devicePath;
  constexpr std::string_view kDev = "/dev/";
  if (name.starts_with(kDev)) name.erase(0, kDev.size());
  std::replace(name.begin(), name.end(), '/', '_');
  return "LCK.." + name;
}

std::vector<std::string> UucpLockNames(const std::string& devicePath, const std::string& linkDirectory) {
  std::vector<std::string> names = {UucpLockName(devicePath)};
  struct stat st {};
  if (::lstat(devicePath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return names;
  const auto slash = devicePath.find_last_of('/');
  const std::string base = slash == std::string::npos ? devicePath : devicePath.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : devicePath.substr(0, slash);
  const std::string where = RealPath(folder), root = RealPath(linkDirectory);
  const bool inside = !where.empty() && !root.empty() && (where == root || where.starts_with(root + "/"));
  if (inside && !base.empty() && "LCK.." + base != names.front()) names.push_back("LCK.." + base);
  return names;
}

UucpLock::UucpLock(std::vector<std::string> directories, std::string linkDirectory)
    : directories_(std::move(directories)), linkDirectory_(std::move(linkDirectory)) {}

int UucpLock::HolderOf(const std::string& devicePath) const {
  for (const std::string& name : UucpLockNames(devicePath, linkDirectory_)) {
    for (const std::string& dir : directories_) {
      const LockFile lock = ReadLock(dir + "/" + name);
      if (HeldByOther(lock)) return int(lock.pid);
    }
  }
  return 0;
}

UucpLock::Outcome UucpLock::Take(const std::string& devicePath) {
  Release();
  if (HeldByAnother(devicePath)) return Outcome::kBusy;
  const auto dir = std::find_if(directories_.begin(), directories_.end(), [](const std::string& d) {
    struct stat st {};
    return ::stat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  });
  if (dir == directories_.end()) return Outcome::kNotTaken;
  Outcome outcome = Outcome::kTaken;
  for (const std::string& name : UucpLockNames(devicePath, linkDirectory_)) {
    if (beforeEachName_) beforeEachName_(*dir + "/" + name);
    const Outcome one = TakeFile(*dir, name);
    if (one == Outcome::kBusy) {
      // Half a lock would keep others out of a port we do not use.
      Release();
      return one;
    }
    if (one == Outcome::kNotTaken) outcome = one;
  }
  return outcome;
}

UucpLock::Outcome UucpLock::TakeFile(const std::string& dir, const std::string& name) {
  const std::string file = dir + "/" + name;
  // Written in full under a name of its own, then linked into place: a
  // reader never sees a half-written file, which it would take for garbage
  // and remove, and link fails where the lock already exists.
  std::string temp = dir + "/LTMP.XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Outcome::kNotTaken;  // a directory we may not write to
  char text[32];
  const int len = std::snprintf(text, sizeof text, "%10d\n", int(::getpid()));
  const bool written = ::fchmod(fd, 0644) == 0 && ::pwrite(fd, text, std::size_t(len), 0) == len;
  ::close(fd);

  Outcome outcome = Outcome::kNotTaken;
  // A second try only after removing a stale file: whoever beats us to it
  // then is alive.
  for (int attempt = 0; written && attempt < 2; ++attempt) {
    if (::link(temp.c_str(), file.c_str()) == 0) {
      held_.push_back(file);
      outcome = Outcome::kTaken;
      break;
    }
    if (errno != EEXIST) break;
    const LockFile existing = ReadLock(file);
    if (HeldByOther(existing)) {
      outcome = Outcome::kBusy;
      break;
    }
    // One we cannot read may be anybody's; one we may not remove stays.
    if (existing.state == LockFile::kUnreadable) break;
    if (existing.state != LockFile::kAbsent && ::unlink(file.c_str()) != 0 && errno != ENOENT) break;
  }
  ::unlink(temp.c_str());
  return outcome;
}

void UucpLock::Release() {
  // Not when the file names someone else: a forked child's copy of this
  // object, or a tool that took our lock for stale, must keep theirs.
  for (const std::string& file : held_) {
    const LockFile lock = ReadLock(file);
    if (lock.state == LockFile::kPid && lock.pid == ::getpid()) ::unlink(file.c_str());
  }
  held_.clear();
}

}  // namespace tw::platform
