// The real tarnwick-sim process, talked to through its published port.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "sim_process.h"
#include "temp_dir.h"
#include "wait_for.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tw::test::ReadWhole;
using tw::test::SimProcess;
using tw::test::TempDir;
using tw::test::WaitFor;

// Generous: the machine running the tests may be busy.
constexpr auto kDeadline = std::chrono::seconds(15);

// Opens the port the way the application does: exclusive, locked, raw.
int OpenPort(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (ioctl(fd, TIOCEXCL) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Sends `command` and collects the answer until it is as long as `expected`.
std::string Exchange(int fd, std::string_view command, std::size_t expected) {
  if (write(fd, command.data(), command.size()) != static_cast<ssize_t>(command.size()))
    return "<write failed>";
  std::string answer;
  auto end = Clock::now() + kDeadline;
  while (answer.size() < expected && Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) answer.append(buffer, static_cast<std::size_t>(n));
  }
  return answer;
}

// The port's exclusive-use flag as a second opener finds it: 1 when set or
// when the open is refused (as it is for an unprivileged opener).
int ExclusiveFlag(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  int flag = 1;
  if (fd >= 0) {
    ioctl(fd, TIOCGEXCL, &flag);
    close(fd);
  }
  return flag;
}

// An unprivileged client can reopen the port only once this holds.
bool ExclusiveFlagClears(const std::string& path) {
  return WaitFor([&] { return ExclusiveFlag(path) == 0; }, kDeadline, std::chrono::milliseconds(10));
}

bool FileComesToContain(const std::string& path, std::string_view text) {
  std::string content;
  if (WaitFor([&] { return (content = ReadWhole(path)).find(text) != std::string::npos; }, kDeadline,
              std::chrono::milliseconds(10)))
    return true;
  ADD_FAILURE() << path << " holds:\n" << content;
  return false;
}

bool Exists(const fs::path& p) { return fs::exists(fs::symlink_status(p)); }

struct ProcessCase {
  std::string_view name;
  std::vector<std::string> args;
  std::string_view command;
  std::string_view answer;
};

void PrintTo(const ProcessCase& c, std::ostream* os) { *os << c.name; }

class SimProcessExchange : public testing::TestWithParam<ProcessCase> {
 protected:
  TempDir dir_;
};

TEST_P(SimProcessExchange, AnswersOnItsLinkAcrossReopensAndRemovesItOnSigterm) {
  const ProcessCase& c = GetParam();
  std::string link = (dir_ / "port").string();
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"--link", link});
  SimProcess sim(TW_SIM_EXE, args, dir_.Path());
  ASSERT_EQ(sim.Port(), link) << sim.Failure();
  ASSERT_EQ(fs::read_symlink(link).string().rfind("/dev/pts/", 0), 0u);

  // The application reopens the port for every command.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    int fd = OpenPort(link);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(Exchange(fd, c.command, c.answer.size()), c.answer);
    // Released before the answer went out, so an immediate reopen works.
    EXPECT_EQ(ExclusiveFlag(link), 0);
    close(fd);
  }

  // A client that leaves without a word does not keep the port either.
  int fd = OpenPort(link);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_TRUE(ExclusiveFlagClears(link));

  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_FALSE(Exists(link));
}

INSTANTIATE_TEST_SUITE_P(
    Sim, SimProcessExchange,
    testing::Values(
        ProcessCase{"Crlf", {"--model", "QM-31D"}, "AT+NAME?\r\n", "+NAME:QM-31D\r\nOK\r\n"},
        ProcessCase{"BareLateAndInPieces",
                    {"--model", "QM-32D", "--latency", "40", "--chunk", "3"},
                    "AT+VERSION",
                    "QM32D-V1.4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimProcessLinks, SecondSimOfAModelGetsTheNextName) {
  TempDir runtime;
  fs::path ports = runtime / "tarnwick" / "ports";
  const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime.Path()};
  SimProcess first(TW_SIM_EXE, {"--model", "VX-60"}, runtime.Path(), "first", env);
  ASSERT_EQ(first.Port(), (ports / "sim-VX-60").string()) << first.Failure();
  SimProcess second(TW_SIM_EXE, {"--model", "VX-60"}, runtime.Path(), "second", env);
  ASSERT_EQ(second.Port(), (ports / "sim-VX-60-2").string()) << second.Failure();
  EXPECT_NE(fs::read_symlink(ports / "sim-VX-60"), fs::read_symlink(ports / "sim-VX-60-2"));

  EXPECT_EQ(first.Stop(), 0);
  EXPECT_FALSE(Exists(ports / "sim-VX-60"));
  EXPECT_TRUE(Exists(ports / "sim-VX-60-2"));
  EXPECT_EQ(second.Stop(), 0);
  EXPECT_FALSE(Exists(ports / "sim-VX-60-2"));
}

TEST(SimProcessState, SettingsWrittenOverThePortSurviveARestart) {
  TempDir dir;
  std::string link = (dir / "port").string();
  std::string state = (dir / "module.state").string();
  {
    SimProcess sim(TW_SIM_EXE, {"--model", "VX-15", "--state", state, "--link", link}, dir.Path());
    ASSERT_EQ(sim.Port(), link) << sim.Failure();
    int fd = OpenPort(link);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Exchange(fd, "AT+NAME=Bench 4\r\nAT+MBIND2=0011,22,334455\r\n", 8),
              "OK\r\nOK\r\n");
    close(fd);
    // Saved at once, not only at exit: a killed simulator loses nothing.
    EXPECT_TRUE(FileComesToContain(state, "\nname=Bench 4\n"));
    EXPECT_EQ(sim.Stop(), 0);
  }

  SimProcess sim(TW_SIM_EXE, {"--model", "VX-15", "--state", state, "--link", link}, dir.Path());
  ASSERT_EQ(sim.Port(), link) << sim.Failure();
  int fd = OpenPort(link);
  ASSERT_GE(fd, 0);
  std::string expected = "+NAME:Bench 4\r\nOK\r\n+MBIND2:0011:22:334455\r\nOK\r\n";
  EXPECT_EQ(Exchange(fd, "AT+NAME?\r\nAT+MBIND2?\r\n", expected.size()), expected);
  close(fd);
  EXPECT_EQ(sim.Stop(), 0);
}

struct TraceLine {
  long ms;  // time of day
  std::string direction;
  std::string bytes;
};

// Lines "HH:MM:SS.mmm RX|TX XX XX …"; notes and the start-up line are skipped.
std::vector<TraceLine> ReadTrace(const fs::path& path) {
  std::vector<TraceLine> trace;
  std::ifstream in(path);
  for (std::string text; std::getline(in, text);) {
    int h = 0, m = 0, sec = 0, ms = 0, used = 0;
    char direction[3] = {};
    if (std::sscanf(text.c_str(), "%2d:%2d:%2d.%3d %2[RTX]%n", &h, &m, &sec, &ms, direction,
                    &used) != 5)
      continue;
    TraceLine line{((h * 60L + m) * 60 + sec) * 1000 + ms, direction, {}};
    std::istringstream hex(text.substr(static_cast<std::size_t>(used)));
    for (std::string pair; hex >> pair;)
      line.bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
    trace.push_back(std::move(line));
  }
  return trace;
}

TEST(SimProcessTrace, ShowsEachReadAndEachWriteOfALateChunkedAnswer) {
  TempDir dir;
  std::string link = (dir / "port").string();
  SimProcess sim(TW_SIM_EXE, {"--model", "QM-31D", "--trace", "--latency", "40", "--chunk", "3", "--link", link},
                 dir.Path());
  ASSERT_EQ(sim.Port(), link) << sim.Failure();
  int fd = OpenPort(link);
  ASSERT_GE(fd, 0);
  const std::string answer = "+NAME:QM-31D\r\nOK\r\n";
  EXPECT_EQ(Exchange(fd, "AT+NAME?\r\n", answer.size()), answer);
  close(fd);
  EXPECT_EQ(sim.Stop(), 0);

  std::string received, sent;
  long lastRx = -1, firstTx = -1;
  for (const TraceLine& t : ReadTrace(sim.ErrPath())) {
    if (t.direction == "RX") {
      received += t.bytes;
      lastRx = t.ms;
    } else {
      EXPECT_LE(t.bytes.size(), 3u) << "one write per chunk";
      sent += t.bytes;
      if (firstTx < 0) firstTx = t.ms;
    }
  }
  EXPECT_EQ(received, "AT+NAME?\r\n");
  EXPECT_EQ(sent, answer);
  // Time stamps have millisecond steps; the answer waited for its latency.
  long waited = firstTx - lastRx;
  if (waited < 0) waited += 24L * 3600 * 1000;  // midnight passed
  EXPECT_GE(waited, 39) << "RX at " << lastRx << ", first TX at " << firstTx;
}

TEST(SimProcessTrace, HidFrameShowsDecodedAndDrawsNoAnswer) {
  TempDir dir;
  std::string link = (dir / "port").string();
  SimProcess sim(TW_SIM_EXE, {"--model", "VX-60", "--trace", "--link", link}, dir.Path());
  ASSERT_EQ(sim.Port(), link) << sim.Failure();
  int fd = OpenPort(link);
  ASSERT_GE(fd, 0);
  const std::string frame("\xCC\xAA\x0E\x01\x03\x01\x05\x00\xFD\xFF\x00\x00\xCC\xBB", 14);
  ASSERT_EQ(write(fd, frame.data(), frame.size()), 14);
  EXPECT_TRUE(FileComesToContain(sim.ErrPath(), " -- HID mouse buttons=01 x=5 y=-3 wheel=0\n"));
  // Anything the frame had drawn would come before this answer.
  const std::string answer = "+NAME:VX-60\r\nOK\r\n";
  EXPECT_EQ(Exchange(fd, "AT+NAME?\r\n", answer.size()), answer);
  close(fd);
  EXPECT_EQ(sim.Stop(), 0);
}

// Sets the line rate as a client does; the pty carries no rate, but the
// simulator can read the setting through its side.
bool SetRate(int fd, speed_t speed) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

TEST(SimProcessRate, HearsOnlyAClientAtItsRate) {
  TempDir dir;
  std::string link = (dir / "port").string();
  SimProcess sim(TW_SIM_EXE, {"--model", "QM-31D", "--baud", "115200", "--trace", "--link", link}, dir.Path());
  ASSERT_EQ(sim.Port(), link) << sim.Failure();
  int fd = OpenPort(link);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SetRate(fd, B9600));
  ASSERT_EQ(write(fd, "AT+NAME?\r\n", 10), 10);
  EXPECT_TRUE(FileComesToContain(sim.ErrPath(), " -- ignored 10 bytes at 9600 Bd\n"));
  char byte;
  EXPECT_EQ(read(fd, &byte, 1), -1);
  EXPECT_EQ(errno, EAGAIN);

  ASSERT_TRUE(SetRate(fd, B115200));
  const std::string answer = "+NAME:QM-31D\r\nOK\r\n";
  EXPECT_EQ(Exchange(fd, "AT+NAME?\r\n", answer.size()), answer);
  close(fd);
  EXPECT_EQ(sim.Stop(), 0);
}

TEST(SimProcessRefuse, RefusesEverySetAndKeepsItsSettings) {
  TempDir dir;
  std::string link = (dir / "port").string();
  std::string state = (dir / "module.state").string();
  SimProcess sim(TW_SIM_EXE, {"--model", "VX-15", "--refuse", "--state", state, "--link", link}, dir.Path());
  ASSERT_EQ(sim.Port(), link) << sim.Failure();
  int fd = OpenPort(link);
  ASSERT_GE(fd, 0);
  const std::string answer = "ERROR\r\nERROR\r\n+NAME:VX-15\r\nOK\r\n";
  EXPECT_EQ(Exchange(fd, "AT+NAME=Bench 4\r\nAT+PSWD=1234\r\nAT+NAME?\r\n", answer.size()), answer);
  close(fd);
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_TRUE(FileComesToContain(state, "\nname=VX-15\n"));
}

TEST(SimProcessTrace, SilentModuleHearsButNeverAnswers) {
  TempDir dir;
  std::string link = (dir / "port").string();
  SimProcess sim(TW_SIM_EXE, {"--model", "QM-31", "--silent", "--trace", "--link", link}, dir.Path());
  ASSERT_EQ(sim.Port(), link) << sim.Failure();
  int fd = OpenPort(link);
  ASSERT_GE(fd, 0);
  // The simulator handles one read completely before it traces the next, so
  // once the second command shows, an answer to the first would be out too.
  ASSERT_EQ(write(fd, "AT+NAME?\r\n", 10), 10);
  EXPECT_TRUE(FileComesToContain(sim.ErrPath(), " RX 41 54 2B 4E 41 4D 45 3F 0D 0A\n"));
  ASSERT_EQ(write(fd, "AT\r\n", 4), 4);
  EXPECT_TRUE(FileComesToContain(sim.ErrPath(), " RX 41 54 0D 0A\n"));
  char byte;
  EXPECT_EQ(read(fd, &byte, 1), -1);
  EXPECT_EQ(errno, EAGAIN);
  close(fd);
  EXPECT_EQ(sim.Stop(), 0);
  for (const TraceLine& t : ReadTrace(sim.ErrPath())) EXPECT_EQ(t.direction, "RX");
}

}  // namespace
