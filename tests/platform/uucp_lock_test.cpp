#include "platform/uucp_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/serial_port.h"
#include "port_test_kit.h"
#include "pty_pair.h"
#include "temp_dir.h"

namespace tw::platform {
namespace {

namespace fs = std::filesystem;
using tw::test::PtyPair;
using tw::test::TempDir;

// A process that lives until the test is done with it.
struct LiveProcess {
  pid_t pid = ::fork();
  LiveProcess() {
    if (pid == 0) {
      ::pause();
      ::_exit(0);
    }
  }
  ~LiveProcess() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

pid_t DeadPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return pid;
}

std::string LockText(pid_t pid) {
  char text[32];
  std::snprintf(text, sizeof text, "%10d\n", int(pid));
  return text;
}

std::optional<std::string> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

std::size_t EntryCount(const fs::path& dir) {
  return std::size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// The lock name of a pseudo-terminal, /dev/pts/N, spelt out apart from the code.
std::string PtsLockName(const PtyPair& pty) {
  const std::string prefix = "/dev/pts/";
  EXPECT_EQ(pty.path().rfind(prefix, 0), 0u) << pty.path();
  return "LCK..pts_" + pty.path().substr(prefix.size());
}

// As nobody when we are root (who may write anywhere).
bool OpenInChildAsNobody(const std::string& path, const fs::path& dir) {
  return tw::test::OpenInChild(path, ::geteuid() == 0 ? std::optional<int>(65534) : std::nullopt,
                                  std::vector<std::string>{dir.string()});
}

// Other tools open the device itself, so every way to it must lock that name.
TEST(UucpLockName, IsTheDeviceNameThatOtherToolsLock) {
  PtyPair pty;
  TempDir dir;
  const fs::path alias = dir / "ttySim0", byId = dir / "usb-Module_1234-if00";
  fs::create_symlink(pty.path(), alias);
  fs::create_symlink(alias.filename(), byId);  // relative, and a link to a link
  const struct {
    std::string path, name;
  } cases[] = {
      {"/dev/ttyUSB0", "LCK..ttyUSB0"},
      {"/dev/pts/3", "LCK..pts_3"},
      {pty.path(), PtsLockName(pty)},
      {alias.string(), PtsLockName(pty)},
      {byId.string(), PtsLockName(pty)},
  };
  for (const auto& c : cases) EXPECT_EQ(UucpLockName(c.path), c.name) << c.path;
}

// A program given a link (a by-id name, a socat link) locks the link's own
// base name, so a path through a link in the device directory goes by both.
// The temporary directory stands in for /dev.
TEST(UucpLockName, APathThroughALinkAlsoGoesByTheLinksName) {
  PtyPair pty;
  TempDir dev, elsewhere;
  const fs::path alias = dev / "ttyV0", byId = dev / "serial" / "by-id" / "usb-Module_1234-if00";
  fs::create_symlink(pty.path(), alias);
  fs::create_directories(byId.parent_path());
  fs::create_symlink("../../ttyV0", byId);  // relative, and a link to a link
  const fs::path outside = elsewhere / "port";
  fs::create_symlink(pty.path(), outside);
  const struct {
    std::string path;
    std::vector<std::string> names;
  } cases[] = {
      {pty.path(), {PtsLockName(pty)}},
      {alias.string(), {PtsLockName(pty), "LCK..ttyV0"}},
      {byId.string(), {PtsLockName(pty), "LCK..usb-Module_1234-if00"}},
      {(dev / "serial" / ".." / "ttyV0").string(), {PtsLockName(pty), "LCK..ttyV0"}},
      // Every test's simulator may publish a "port" of its own.
      {outside.string(), {PtsLockName(pty)}},
      {"/dev/ttyUSB0", {"LCK..ttyUSB0"}},
  };
  for (const auto& c : cases) EXPECT_EQ(UucpLockNames(c.path, dev.Path()), c.names) << c.path;
}

TEST(UucpLockOnPty, LiveLockRefusesTheOpenAnyOtherIsReplaced) {
  LiveProcess live;
  const pid_t dead = DeadPid();
  ASSERT_GT(live.pid, 0);
  ASSERT_GT(dead, 0);
  const std::string livePid = std::to_string(live.pid);
  struct Case {
    const char* what;
    std::optional<std::string> text;  // none: no lock file
    int dir;                          // 1: the fallback directory
    bool opens;
  };
  const Case cases[] = {
      {"no lock", std::nullopt, 0, true},
      {"live process", LockText(live.pid), 0, false},
      {"live process, in the fallback directory", LockText(live.pid), 1, false},
      {"live process, loose whitespace, a tool's name after it", "\n  " + livePid + "  term root\n", 0, false},
      {"dead process", LockText(dead), 0, true},
      {"our own PID, left by an earlier process", LockText(::getpid()), 0, true},
      {"garbage", "hello\n", 0, true},
      {"empty", "", 0, true},
      {"negative", "-5\n", 0, true},
      {"zero, which kill takes for our own group", "0\n", 0, true},
      {"a live PID running into letters", livePid + "abc\n", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyPair pty;
    TempDir dirs[2];
    const fs::path placed = dirs[c.dir] / PtsLockName(pty), ours = dirs[0] / PtsLockName(pty);
    if (c.text) WriteFile(placed, *c.text);

    SerialPort port(std::vector<std::string> {dirs[0].Path(), dirs[1].Path()});
    EXPECT_EQ(port.Open(pty.path()), c.opens);
    EXPECT_EQ(port.IsOpen(), c.opens);
    if (c.opens) {
      EXPECT_EQ(ReadFile(ours), LockText(::getpid())) << "held in the first directory while open";
      port.Close();
      EXPECT_FALSE(fs::exists(ours)) << "left behind by Close";
    } else {
      EXPECT_EQ(ReadFile(placed), c.text) << "the holder's lock was touched";
    }
    EXPECT_EQ(EntryCount(dirs[0].Path()) + EntryCount(dirs[1].Path()), c.opens ? 0u : 1u) << "stray files";
  }
}

// Opened through a link, the port is kept from us by a live lock under
// either name, and held under both while open.
TEST(UucpLockOnPty, ThroughALinkBothNamesCountAndBothAreHeld) {
  LiveProcess live;
  const pid_t dead = DeadPid();
  ASSERT_GT(live.pid, 0);
  ASSERT_GT(dead, 0);
  struct Case {
    const char* what;
    bool underLinkName;  // else under the device's
    pid_t holder;
    bool opens;
  };
  const Case cases[] = {
      {"live, under the link's name", true, live.pid, false},
      {"live, under the device's name", false, live.pid, false},
      {"dead, under the link's name", true, dead, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyPair pty;
    TempDir dir;
    const fs::path link = dir / "ttyV0";
    fs::create_symlink(pty.path(), link);
    TempDir locks;
    const fs::path byLink = locks / "LCK..ttyV0", byDevice = locks / PtsLockName(pty);
    const fs::path placed = c.underLinkName ? byLink : byDevice;
    WriteFile(placed, LockText(c.holder));

    SerialPort port(std::vector<std::string> {locks.Path()}, dir.Path());
    EXPECT_EQ(port.Open(link.string()), c.opens);
    if (c.opens) {
      EXPECT_EQ(ReadFile(byLink), LockText(::getpid()));
      EXPECT_EQ(ReadFile(byDevice), LockText(::getpid()));
      port.Close();
      EXPECT_EQ(EntryCount(locks.Path()), 0u) << "left behind by Close";
    } else {
      EXPECT_EQ(port.LastOpenFailure().holderPid, c.holder);
      EXPECT_EQ(ReadFile(placed), LockText(c.holder)) << "the holder's lock was touched";
      EXPECT_EQ(EntryCount(locks.Path()), 1u) << "a refused open left a lock of its own";
    }
  }
}

TEST(UucpLockOnPty, HeldUntilCloseThroughFailedOpensAndALink) {
  PtyPair pty;
  TempDir dir;
  const fs::path alias = dir / "ttySim0", lock = dir / PtsLockName(pty);
  fs::create_symlink(pty.path(), alias);
  const std::vector<std::string> dirs = {dir.Path()};

  SerialPort first(dirs), second(dirs);
  ASSERT_TRUE(first.Open(alias.string()));
  EXPECT_EQ(ReadFile(lock), LockText(::getpid())) << "a link locks the device's own name";
  EXPECT_FALSE(first.Open(pty.path()));
  EXPECT_FALSE(second.Open(pty.path()));
  EXPECT_EQ(ReadFile(lock), LockText(::getpid())) << "a refused open took the holder's lock away";

  first.Close();
  EXPECT_FALSE(fs::exists(lock));
  {
    SerialPort third(dirs);
    ASSERT_TRUE(third.Open(pty.path()));
    EXPECT_TRUE(fs::exists(lock));
  }
  EXPECT_FALSE(fs::exists(lock)) << "left behind by destruction";
}

TEST(UucpLockOnPty, UnwritableDirectoryStillOpensButHonoursLocks) {
  PtyPair pty;
  TempDir dir;
  LiveProcess live;
  ASSERT_GT(live.pid, 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(pty.path().c_str(), 0666), 0);
  }
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
  EXPECT_TRUE(OpenInChildAsNobody(pty.path(), dir.Path())) << "no lock to take is no reason to refuse";
  EXPECT_EQ(EntryCount(dir.Path()), 0u);

  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  WriteFile(dir / PtsLockName(pty), LockText(live.pid));
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
  EXPECT_FALSE(OpenInChildAsNobody(pty.path(), dir.Path())) << "a live lock counts where none can be taken";
}

// Another program takes the link's name between our look and our take: we
// hold none of the port then, not the device's name taken a moment before.
TEST(UucpLock, LosingTheRaceForOneNameLetsGoOfTheOthers) {
  LiveProcess live;
  ASSERT_GT(live.pid, 0);
  PtyPair pty;
  TempDir dir;
  const fs::path link = dir / "ttyV0";
  fs::create_symlink(pty.path(), link);
  TempDir locks;
  const fs::path byLink = locks / "LCK..ttyV0", byDevice = locks / PtsLockName(pty);

  UucpLock lock(std::vector<std::string>{locks.Path()}, dir.Path());
  std::vector<std::string> order;
  lock.BeforeEachName([&](const std::string& file) {
    order.push_back(file);
    if (file == byLink.string()) WriteFile(byLink, LockText(live.pid));
  });
  EXPECT_EQ(lock.Take(link.string()), UucpLock::Outcome::kBusy);
  ASSERT_EQ(order, (std::vector<std::string>{byDevice.string(), byLink.string()})) << "the device's name first";
  EXPECT_FALSE(fs::exists(byDevice)) << "the device's lock was kept";
  EXPECT_EQ(ReadFile(byLink), LockText(live.pid)) << "the winner's lock was touched";
  EXPECT_EQ(EntryCount(locks.Path()), 1u);
}

}  // namespace
}  // namespace tw::platform
