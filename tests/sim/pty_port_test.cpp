// The simulator's pty and the link that publishes it.
#include "sim/pty_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace tw::sim {
namespace {

namespace fs = std::filesystem;

using tw::test::TempDir;

std::string LinkTarget(const fs::path& link) {
  std::error_code ec;
  return fs::read_symlink(link, ec).string();
}

// ---- Choosing the link's name ------------------------------------------------

enum class Occupant { LiveLink, StaleLink, File };

struct NameCase {
  std::string_view name;
  std::vector<std::pair<std::string_view, Occupant>> present;
  std::string_view chosen;
};

class SimLinkName : public testing::TestWithParam<NameCase> {
 protected:
  TempDir dir_;
};

TEST_P(SimLinkName, TakesTheFirstFreeOrStaleName) {
  const NameCase& c = GetParam();
  for (const auto& [name, occupant] : c.present) {
    fs::path path = dir_ / name;
    if (occupant == Occupant::LiveLink) fs::create_symlink("/dev/null", path);
    if (occupant == Occupant::StaleLink) fs::create_symlink(dir_ / "gone", path);
    if (occupant == Occupant::File) std::ofstream(path) << "not ours";
  }
  const std::string target = "/dev/zero";  // stands in for the pty slave
  std::string error;
  std::string link = PublishLink(dir_.Path(), "sim-QM-31D", target, error);
  EXPECT_EQ(link, (dir_ / c.chosen).string()) << error;
  EXPECT_EQ(LinkTarget(link), target);
  // Whatever was there and is not stale stays as it was.
  for (const auto& [name, occupant] : c.present) {
    if (occupant == Occupant::LiveLink) {
      EXPECT_EQ(LinkTarget(dir_ / name), "/dev/null");
    } else if (occupant == Occupant::File) {
      EXPECT_TRUE(fs::is_regular_file(dir_ / name));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sim, SimLinkName,
    testing::Values(
        NameCase{"Free", {}, "sim-QM-31D"},
        NameCase{"Live", {{"sim-QM-31D", Occupant::LiveLink}}, "sim-QM-31D-2"},
        NameCase{"Stale", {{"sim-QM-31D", Occupant::StaleLink}}, "sim-QM-31D"},
        NameCase{"NotALink", {{"sim-QM-31D", Occupant::File}}, "sim-QM-31D-2"},
        NameCase{"TwoLive",
                 {{"sim-QM-31D", Occupant::LiveLink}, {"sim-QM-31D-2", Occupant::LiveLink}},
                 "sim-QM-31D-3"},
        NameCase{"StaleSecond",
                 {{"sim-QM-31D", Occupant::LiveLink}, {"sim-QM-31D-2", Occupant::StaleLink}},
                 "sim-QM-31D-2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimLink, IsRemovedOnlyWhileItIsStillOurs) {
  TempDir dir;
  fs::path link = dir / "sim-VX-15";
  std::string error;
  ASSERT_EQ(PublishLinkAt(link, "/dev/zero", error), Publish::Done) << error;
  EXPECT_EQ(PublishLinkAt(link, "/dev/full", error), Publish::Taken);
  RemoveLink(link, "/dev/full");  // a successor's link is not ours to remove
  EXPECT_EQ(LinkTarget(link), "/dev/zero");
  RemoveLink(link, "/dev/zero");
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

// A simulator killed without a word leaves its link behind, and its pts
// number may go to another terminal at once, so the link seems alive: the
// free lock beside it says the simulator is gone, and the next takes over.
TEST(SimLink, ALinkLeftByAKilledSimulatorIsTakenOverWhereverItLeads) {
  TempDir dir;
  const fs::path link = dir / "port";
  const pid_t child = fork();
  if (child == 0) {
    std::string error;
    _exit(PublishLinkAt(link, "/dev/zero", error) == Publish::Done ? 0 : 1);  // no RemoveLink: as if killed
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(LinkTarget(link), "/dev/zero") << "left behind, leading to a live device";
  std::string error;
  ASSERT_EQ(PublishLinkAt(link, "/dev/full", error), Publish::Done) << error;
  EXPECT_EQ(LinkTarget(link), "/dev/full");
  // While this one lives, the name is its own.
  const pid_t other = fork();
  if (other == 0) {
    std::string ignored;
    _exit(PublishLinkAt(link, "/dev/null", ignored) == Publish::Taken ? 0 : 1);
  }
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a live simulator's name was taken";
  RemoveLink(link, "/dev/full");
  EXPECT_TRUE(fs::is_empty(dir.Path())) << "the link and its lock both go";
}

// ---- The directory of virtual ports -------------------------------------------

// Restores XDG_RUNTIME_DIR after each test.
class SimRuntimeDir : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
  }
  void TearDown() override {
    if (saved_) setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }
  std::optional<std::string> saved_;
};

TEST_F(SimRuntimeDir, PortDirectoryIsPrivateDirectoryUnderIt) {
  TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  std::string error;
  EXPECT_EQ(PortDirectory(error), (runtime / "tarnwick" / "ports").string()) << error;
  for (const fs::path& p : {runtime / "tarnwick", runtime / "tarnwick" / "ports"}) {
    struct stat st {};
    ASSERT_EQ(lstat(p.c_str(), &st), 0) << p;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << p;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
  }
}

// One test for every unusable runtime directory, in a temporary directory of
// its own: in the shared one, parallel instances would race, and one could
// recreate the directory after another had removed it.
TEST_F(SimRuntimeDir, PortDirectoryFallsBackToTheTemporaryOneWithoutUsableRuntimeDir) {
  const char* savedTemp = getenv("TMPDIR");
  const std::optional<std::string> restoreTemp = savedTemp ? std::optional<std::string>(savedTemp) : std::nullopt;
  const TempDir temp;
  setenv("TMPDIR", temp.Path().c_str(), 1);
  const fs::path base = temp / ("tarnwick-" + std::to_string(getuid()));
  for (const std::optional<std::string>& runtime :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("/nonexistent/run")}) {
    if (runtime) setenv("XDG_RUNTIME_DIR", runtime->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    std::string error;
    const std::string dir = PortDirectory(error);
    EXPECT_EQ(dir, (base / "ports").string()) << runtime.value_or("(unset)") << ": " << error;
    EXPECT_TRUE(fs::is_directory(dir)) << runtime.value_or("(unset)");
  }
  if (restoreTemp) setenv("TMPDIR", restoreTemp->c_str(), 1);
  else unsetenv("TMPDIR");
}

// ---- The pty ---------------------------------------------------------------------

// Reads what is waiting on `fd` within a generous deadline.
std::string ReadSome(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 5000) <= 0) return {};
  char buffer[256];
  ssize_t n = read(fd, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

int OpenLikeAClient(const std::string& path) {
  return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

int ExclusiveFlag(int fd) {
  int flag = -1;
  EXPECT_EQ(ioctl(fd, TIOCGEXCL, &flag), 0);
  return flag;
}

TEST(SimPty, ClientFindsARawLineAndMayReopenAfterExclusiveUse) {
  Pty pty;
  std::string error;
  ASSERT_TRUE(pty.Open(error)) << error;

  int client = OpenLikeAClient(pty.slavePath());
  ASSERT_GE(client, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(client, &t), 0);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << "the line is not raw";
  ASSERT_EQ(write(client, "AT\r\n", 4), 4);
  EXPECT_EQ(ReadSome(pty.master()), "AT\r\n");  // CR LF passes unchanged, nothing echoed
  ASSERT_EQ(ioctl(client, TIOCEXCL), 0);
  close(client);

  // The flag outlives the client's fd: an unprivileged reopen fails, root's
  // finds the flag still set.
  int again = OpenLikeAClient(pty.slavePath());
  if (again < 0) {
    EXPECT_EQ(errno, EBUSY);
  } else {
    EXPECT_EQ(ExclusiveFlag(again), 1);
    close(again);
  }

  pty.ReleaseExclusive();
  client = OpenLikeAClient(pty.slavePath());
  ASSERT_GE(client, 0);
  EXPECT_EQ(ExclusiveFlag(client), 0);
  ASSERT_EQ(write(pty.master(), "OK\r\n", 4), 4);
  EXPECT_EQ(ReadSome(client), "OK\r\n");
  close(client);
}

TEST(SimPty, MasterStaysQuietWhileNoClientIsAttached) {
  Pty pty;
  std::string error;
  ASSERT_TRUE(pty.Open(error)) << error;
  int client = OpenLikeAClient(pty.slavePath());
  ASSERT_GE(client, 0);
  close(client);
  // Without the held slave fd the master would report POLLHUP here at once.
  pollfd p{pty.master(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 50), 0) << "revents " << p.revents;
}

}  // namespace
}  // namespace tw::sim
