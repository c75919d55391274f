// Port locking against a real terminal program: minicom, which keeps LCK..
// files in /var/lock and names a pseudo-terminal's as we do ("LCK..pts_3").
// (cu names it "LCK..3"; for /dev/ttyUSB0 and the like all agree.)
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/serial_port.h"
#include "platform/uucp_lock.h"
#include "port_test_kit.h"
#include "pty_pair.h"
#include "temp_dir.h"

namespace tw::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tw::test::PtyPair;
using tw::test::TempDir;

constexpr const char* kMinicom = "/usr/bin/minicom";
const fs::path kLockDir = "/var/lock";

// minicom running on a terminal of its own, as a person would start it; its
// output is collected from that terminal.
class Minicom {
 public:
  explicit Minicom(const std::string& port) {
    pid_ = ::forkpty(&terminal_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      ::setenv("TERM", "xterm", 1);
      ::setenv("LANG", "C", 1);
      ::execl(kMinicom, "minicom", "-D", port.c_str(), "-b", "9600", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Minicom() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (terminal_ >= 0) ::close(terminal_);
  }
  Minicom(const Minicom&) = delete;
  Minicom& operator=(const Minicom&) = delete;

  pid_t Pid() const { return pid_; }
  // Reads what minicom printed until `done` holds or `limit` passes.
  template <class Done>
  bool ReadUntil(Done done, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      pollfd p{terminal_, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        char buffer[256];
        const ssize_t n = ::read(terminal_, buffer, sizeof buffer);
        if (n > 0) output_.append(buffer, std::size_t(n));
      }
      Reap();
    }
    return true;
  }
  bool Exited() {
    Reap();
    return exited_;
  }
  int ExitStatus() const { return status_; }
  const std::string& Output() const { return output_; }
  void Kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
    exited_ = true;
  }

 private:
  void Reap() {
    if (!exited_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
  }
  int terminal_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  std::string output_;
};

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct SharedPty {
  PtyPair pty;
  fs::path lock = kLockDir / UucpLockName(pty.path());
  ~SharedPty() {
    // minicom killed may leave its file; it is ours to clear.
    std::error_code ec;
    fs::remove(lock, ec);
  }
};

class UucpInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(kMinicom, X_OK) != 0) GTEST_SKIP() << "minicom is not installed (scripts/deps.sh installs it)";
  }
};

TEST_F(UucpInterop, ALockOfARunningTerminalProgramKeepsUsOut) {
  SharedPty shared;
  Minicom term(shared.pty.path());
  ASSERT_GT(term.Pid(), 0);
  ASSERT_TRUE(term.ReadUntil([&] { return term.Output().find("Welcome to minicom") != std::string::npos; }))
      << "minicom did not start: " << term.Output();
  ASSERT_EQ(std::stoi(ReadFile(shared.lock)), term.Pid()) << "minicom's lock file, in its own format";

  SerialPort port;
  EXPECT_FALSE(port.Open(shared.pty.path()));
  // Only the lock file stands in the way: with a lock directory of its own the
  // same open goes through (minicom takes neither flock nor, for root, the
  // exclusive flag).
  {
    TempDir elsewhere;
    SerialPort unaware(std::vector<std::string>{elsewhere.Path()});
    EXPECT_TRUE(unaware.Open(shared.pty.path()));
  }

  // Killed, minicom cannot remove its file: the lock goes stale and is replaced.
  term.Kill();
  ASSERT_TRUE(fs::exists(shared.lock));
  ASSERT_TRUE(port.Open(shared.pty.path()));
  EXPECT_EQ(std::stoi(ReadFile(shared.lock)), ::getpid());
  port.Close();
  EXPECT_FALSE(fs::exists(shared.lock));
}

TEST_F(UucpInterop, OurLockKeepsATerminalProgramOut) {
  SharedPty shared;
  SerialPort port;
  ASSERT_TRUE(port.Open(shared.pty.path()));

  {
    Minicom term(shared.pty.path());
    ASSERT_TRUE(term.ReadUntil([&] { return term.Exited(); })) << "minicom ran on a port we hold: " << term.Output();
    term.ReadUntil([] { return false; }, 100ms);  // what is left on its terminal
    EXPECT_NE(term.Output().find("is locked"), std::string::npos) << term.Output();
    EXPECT_TRUE(WIFEXITED(term.ExitStatus()) && WEXITSTATUS(term.ExitStatus()) != 0);
  }
  EXPECT_EQ(std::stoi(ReadFile(shared.lock)), ::getpid()) << "minicom took our lock away";

  port.Close();
  Minicom after(shared.pty.path());
  EXPECT_TRUE(after.ReadUntil([&] { return after.Output().find("Welcome to minicom") != std::string::npos; }))
      << "our lock outlived the close: " << after.Output();
}

// Given a link, as a by-id name or a socat link is given, minicom locks the
// link's base name alone; the two of us must still keep out of each other's way.
TEST_F(UucpInterop, ThroughALinkEachKeepsTheOtherOut) {
  SharedPty shared;
  TempDir dir;
  const fs::path link = dir / ("ttyTw" + std::to_string(::getpid()));
  fs::create_symlink(shared.pty.path(), link);
  struct LinkLock {
    fs::path path;
    ~LinkLock() {
      std::error_code ec;
      fs::remove(path, ec);
    }
  } linkLock{kLockDir / ("LCK.." + link.filename().string())};

  {
    Minicom term(link.string());
    ASSERT_GT(term.Pid(), 0);
    ASSERT_TRUE(term.ReadUntil([&] { return term.Output().find("Welcome to minicom") != std::string::npos; }))
        << "minicom did not start: " << term.Output();
    ASSERT_EQ(std::stoi(ReadFile(linkLock.path)), term.Pid()) << "minicom's lock, under the link's name";
    ASSERT_FALSE(fs::exists(shared.lock));
    SerialPort port(DefaultLockDirectories(), dir.Path());
    EXPECT_FALSE(port.Open(link.string()));
    EXPECT_EQ(port.LastOpenFailure().holderPid, term.Pid());
  }

  // The temporary directory stands in for /dev, where such links live.
  SerialPort port(DefaultLockDirectories(), dir.Path());
  ASSERT_TRUE(port.Open(link.string())) << "minicom's lock, left by its kill, is stale";
  {
    Minicom term(link.string());
    ASSERT_TRUE(term.ReadUntil([&] { return term.Exited(); })) << "minicom ran on a port we hold: " << term.Output();
    term.ReadUntil([] { return false; }, 100ms);
    EXPECT_NE(term.Output().find("is locked"), std::string::npos) << term.Output();
  }
  EXPECT_EQ(std::stoi(ReadFile(linkLock.path)), ::getpid());
  EXPECT_EQ(std::stoi(ReadFile(shared.lock)), ::getpid());
  port.Close();
  EXPECT_FALSE(fs::exists(linkLock.path));
  EXPECT_FALSE(fs::exists(shared.lock));
}

}  // namespace
}  // namespace tw::platform
