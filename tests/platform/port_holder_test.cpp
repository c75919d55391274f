#include "platform/port_holder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "port_test_kit.h"
#include "pty_pair.h"
#include "temp_dir.h"

namespace tw::platform {
namespace {

namespace fs = std::filesystem;
using tw::test::HoldingProcess;
using tw::test::kNobody;
using tw::test::RunInChild;
using tw::test::PtyPair;
using tw::test::TempDir;

bool Root() { return ::geteuid() == 0; }

// /proc as it is while processes come and go: entries that are no process,
// a process gone before its descriptors are read, one we may not look into.
struct FakeProc {
  TempDir dir;
  fs::path Pid(int pid) const { return dir / std::to_string(pid); }
  void Process(int pid, const char* comm, const std::vector<std::string>& fds) const {
    fs::create_directories(Pid(pid) / "fd");
    fs::create_directories(Pid(pid) / "fdinfo");
    std::ofstream(Pid(pid) / "comm") << comm << "\n";
    int n = 0;
    for (const std::string& target : fds) fs::create_symlink(target, Pid(pid) / "fd" / std::to_string(n++));
  }
  void FdInfo(int pid, int fd, const std::string& text) const {
    std::ofstream(Pid(pid) / "fdinfo" / std::to_string(fd)) << text;
  }
  void Locks(const std::string& text) const { std::ofstream(dir / "locks") << text; }
};

std::string LockLine(int id, const char* kind, int pid, const std::string& device) {
  struct stat st {};
  EXPECT_EQ(::stat(device.c_str(), &st), 0);
  char line[160];
  std::snprintf(line, sizeof line, "%d: %s  ADVISORY  WRITE %d %02x:%02x:%lu 0 EOF\n", id, kind, pid,
                ::major(st.st_dev), ::minor(st.st_dev), (unsigned long)st.st_ino);
  return line;
}

TEST(PortHolder, IsFoundAmongTheProcessesWhateverElseProcHolds) {
  PtyPair pty, other;
  const std::string index = pty.path().substr(pty.path().rfind('/') + 1);
  FakeProc proc;
  fs::create_directory_symlink(proc.Pid(::getpid()), proc.dir / "self");
  fs::create_directories(proc.dir / "sys/fs");
  std::ofstream(proc.dir / "uptime") << "1.0 1.0\n";
  proc.Process(1, "init", {"/dev/null", "socket:[1234]"});
  fs::create_directories(proc.Pid(7));  // exited: no fd directory any more
  fs::create_directories(proc.Pid(8));
  std::ofstream(proc.Pid(8) / "fd") << "";  // a descriptor list that cannot be read
  proc.Process(int(::getpid()), "platform_tests", {pty.path()});
  EXPECT_EQ(FindPortHolder(pty.path(), proc.dir.Path())->program, "platform_tests") << "only we hold it";

  // socat made the terminal: it keeps the master and its own end open.
  proc.Process(30, "socat", {"/dev/ptmx", pty.path(), "/dev/ptmx"});
  proc.FdInfo(30, 0, "pos:\t0\nflags:\t02100002\nmnt_id:\t23\nino:\t89\ntty-index:\t" + index + "\n");
  proc.FdInfo(30, 2, "pos:\t0\ntty-index:\t999999\n");
  EXPECT_EQ(FindPortHolder(pty.path(), proc.dir.Path())->program, "socat") << "another process before this one";

  proc.Process(4242, "minicom", {"/dev/null", "/dev/tty1", pty.path() + " (deleted)", pty.path()});
  auto holder = FindPortHolder(pty.path(), proc.dir.Path());
  ASSERT_TRUE(holder.has_value());
  EXPECT_EQ(holder->pid, 4242) << "the program using the terminal before the one that made it";
  EXPECT_EQ(holder->program, "minicom");

  // A lock on another device, one still waited for, and the one that counts.
  proc.Process(5000, "screen", {pty.path()});
  proc.Process(6000, "cu", {pty.path()});
  proc.Locks(LockLine(1, "POSIX", 4242, pty.path()) + LockLine(2, "FLOCK", 4242, other.path()) +
             "3: -> " + LockLine(3, "FLOCK", 5000, pty.path()).substr(3) + LockLine(4, "FLOCK", 6000, pty.path()));
  holder = FindPortHolder(pty.path(), proc.dir.Path());
  ASSERT_TRUE(holder.has_value());
  EXPECT_EQ(holder->pid, 6000) << "the one with an flock on it, whatever its place";
  EXPECT_EQ(holder->program, "cu");

  // A link to the device (a by-id name, a simulator's port) finds the same.
  const fs::path link = proc.dir / "ttyLink";
  fs::create_symlink(pty.path(), link);
  EXPECT_EQ(FindPortHolder(link, proc.dir.Path())->pid, 6000);

  // Another port object in this process holding the flock is the holder too.
  proc.Locks(LockLine(1, "FLOCK", int(::getpid()), pty.path()));
  EXPECT_EQ(FindPortHolder(pty.path(), proc.dir.Path())->pid, int(::getpid()));

  EXPECT_FALSE(FindPortHolder("/dev/pts/999999", proc.dir.Path()).has_value());
  EXPECT_FALSE(FindPortHolder(pty.path(), "/nonexistent/proc").has_value());
}

// The same in the real /proc, as an unprivileged user (root runs every side
// as nobody), who may look into its own processes only.
TEST(PortHolder, TheProgramUsingThePortIsNamedBeforeTheOneThatMadeIt) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string device = ::ptsname(master);
  std::optional<int> user;
  if (Root()) {
    EXPECT_EQ(::chmod(device.c_str(), 0666), 0);
    user = kNobody;
  }
  auto openDevice = [&] { return ::open(device.c_str(), O_RDWR | O_NOCTTY) >= 0; };
  // The maker keeps the master it was handed and opens its own end, as socat does.
  HoldingProcess maker("tw-maker", user, openDevice);
  ::close(master);
  ASSERT_TRUE(maker.Holds());
  auto named = [&] {
    return RunInChild(user, [&] {
             const auto h = FindPortHolder(device);
             return h ? std::to_string(h->pid) + " " + h->program : std::string("none");
           }).value_or("failed");
  };
  EXPECT_EQ(named(), std::to_string(maker.Pid()) + " tw-maker") << "alone, the maker is the holder";

  HoldingProcess plain("tw-user", user, openDevice);
  ASSERT_TRUE(plain.Holds());
  EXPECT_EQ(named(), std::to_string(plain.Pid()) + " tw-user");

  HoldingProcess locker("tw-locker", user, [&] {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  });
  ASSERT_TRUE(locker.Holds());
  EXPECT_EQ(named(), std::to_string(locker.Pid()) + " tw-locker") << "the one that locked it, though it came last";
}

}  // namespace
}  // namespace tw::platform
