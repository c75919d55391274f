#include "platform/open_failure.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "child_process.h"
#include "platform/serial_port.h"
#include "platform/uucp_lock.h"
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
using Cause = OpenFailure::Cause;

bool Root() { return ::geteuid() == 0; }

std::string UserNameOf(uid_t uid) {
  const passwd* pw = ::getpwuid(uid);
  return pw ? pw->pw_name : std::to_string(uid);
}

std::string GroupNameOf(gid_t gid) {
  const group* gr = ::getgrgid(gid);
  return gr ? gr->gr_name : std::to_string(gid);
}

// An OpenFailure through a pipe and back.
std::string Encode(const OpenFailure& f) {
  std::ostringstream out;
  out << int(f.cause) << '\n' << f.error << '\n' << f.mode << '\n' << f.holderPid << '\n'
      << f.owner << '\n' << f.group << '\n' << f.holder << '\n';
  return out.str();
}

OpenFailure Decode(const std::string& text) {
  std::istringstream in(text);
  OpenFailure f;
  int cause = 0;
  in >> cause >> f.error >> f.mode >> f.holderPid;
  in.ignore();
  std::getline(in, f.owner);
  std::getline(in, f.group);
  std::getline(in, f.holder);
  f.cause = Cause(cause);
  return f;
}

// One way for an open to fail: what the test arranged, and what the port
// must then say.
struct Scenario {
  std::string path;
  std::optional<int> asUser;           // the open runs in a child as this user
  std::vector<std::string> lockDirs;   // none: lock files play no part
  std::unique_ptr<HoldingProcess> holder;
  OpenFailure expected;
};

OpenFailure Expect(Cause cause, int error) {
  OpenFailure f;
  f.cause = cause;
  f.error = error;
  return f;
}

std::unique_ptr<HoldingProcess> Holder(const char* name, std::optional<int> uid, std::function<bool()> hold) {
  auto h = std::make_unique<HoldingProcess>(name, uid, hold);
  EXPECT_TRUE(h->Holds()) << name << " could not take the port";
  return h;
}

// Permission denied for the user the open runs as: as root, the device goes
// to root and `group` with `mode` and nobody tries; otherwise our own device
// loses every permission.
Scenario NoPermission(const PtyPair& pty, const char* group, mode_t mode) {
  Scenario s {pty.path()};
  s.expected = Expect(Cause::kNoPermission, EACCES);
  if (Root()) {
    const struct group* gr = ::getgrnam(group);
    EXPECT_NE(gr, nullptr) << group;
    EXPECT_EQ(::chown(pty.path().c_str(), 0, gr ? gr->gr_gid : 0), 0);
    s.asUser = kNobody;
    s.expected.owner = "root";
    s.expected.group = group;
    s.expected.mode = mode;
  } else {
    mode = 0;
    struct stat st {};
    EXPECT_EQ(::stat(pty.path().c_str(), &st), 0);
    s.expected.owner = UserNameOf(st.st_uid);
    s.expected.group = GroupNameOf(st.st_gid);
    s.expected.mode = 0;
  }
  EXPECT_EQ(::chmod(pty.path().c_str(), mode), 0);
  return s;
}

TEST(OpenFailureOnPty, SaysWhyThePortDidNotOpen) {
  struct Case {
    const char* what;
    bool rootOnly;
    std::function<Scenario(PtyPair&, const TempDir&)> arrange;
  };
  const Case cases[] = {
      {"no permission, and the device's group may use it", true,
       [](PtyPair& pty, const TempDir&) { return NoPermission(pty, "dialout", 0660); }},
      {"no permission, and only the owner may use it", false,
       [](PtyPair& pty, const TempDir&) { return NoPermission(pty, "dialout", 0600); }},
      {"in use by a program that locks it as we do (flock, exclusive use)", false,
       [](PtyPair& pty, const TempDir&) {
         Scenario s {pty.path()};
         s.holder = Holder("tw-holder", std::nullopt, [&] {
           return (new SerialPort(std::vector<std::string> {}))->Open(pty.path());
         });
         s.expected = Expect(Cause::kInUse, EBUSY);
         s.expected.holderPid = s.holder->Pid();
         s.expected.holder = "tw-holder";
         return s;
       }},
      {"in use by a program that only asks for exclusive use", false,
       [](PtyPair& pty, const TempDir&) {
         // Root is exempt from exclusive use: both sides run as nobody then,
         // and the search for the holder cannot look into root's processes.
         Scenario s {pty.path()};
         std::optional<int> user;
         if (Root()) {
           EXPECT_EQ(::chmod(pty.path().c_str(), 0666), 0);
           user = s.asUser = kNobody;
         }
         s.holder = Holder("tw-exclusive", user, [&] {
           const int fd = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
           return fd >= 0 && ::ioctl(fd, TIOCEXCL) == 0;
         });
         s.expected = Expect(Cause::kInUse, EBUSY);
         s.expected.holderPid = s.holder->Pid();
         s.expected.holder = "tw-exclusive";
         return s;
       }},
      {"in use by a program whose lock file names it", false,
       [](PtyPair& pty, const TempDir& locks) {
         Scenario s {pty.path()};
         s.lockDirs = {locks.Path()};
         s.holder = Holder("tw-locker", std::nullopt, [] { return true; });
         std::ofstream(locks / UucpLockName(pty.path())) << "     " << s.holder->Pid() << " tw-locker\n";
         s.expected = Expect(Cause::kInUse, EBUSY);
         s.expected.holderPid = s.holder->Pid();
         s.expected.holder = "tw-locker";
         return s;
       }},
      {"vanished: unplugged, and its node went with it", false,
       [](PtyPair& pty, const TempDir& dir) {
         const fs::path node = dir / "ttyUSB0";
         fs::create_symlink(pty.path(), node);
         pty.Unplug();
         fs::remove(node);
         Scenario s {node.string()};
         s.expected = Expect(Cause::kVanished, ENOENT);
         return s;
       }},
      {"vanished: a link to a device that is gone", false,
       [](PtyPair&, const TempDir& dir) {
         const fs::path link = dir / "ttyV0";
         fs::create_symlink(dir / "pts-gone", link);
         Scenario s {link.string()};
         s.expected = Expect(Cause::kVanished, ENOENT);
         return s;
       }},
      {"vanished: a device node whose driver is gone", false,
       [](PtyPair&, const TempDir& dir) {
         const fs::path node = dir / "ttyACM0";
         if (Root()) {
           // A major far above any the kernel hands out, so no driver answers it.
           EXPECT_EQ(::mknod(node.c_str(), S_IFCHR | 0600, ::makedev(4000, 0)), 0);
         } else {
           // Only root makes device nodes; open(2) fails on a socket with the
           // same ENXIO.
           const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
           sockaddr_un address {};
           address.sun_family = AF_UNIX;
           std::snprintf(address.sun_path, sizeof address.sun_path, "%s", node.c_str());
           EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
           ::close(fd);
         }
         Scenario s {node.string()};
         s.expected = Expect(Cause::kVanished, ENXIO);
         return s;
       }},
      {"not a port: a device that is no terminal", false,
       [](PtyPair&, const TempDir&) {
         Scenario s {"/dev/null"};
         s.expected = Expect(Cause::kNotAPort, 0);
         return s;
       }},
      {"not a port: a plain file", false,
       [](PtyPair&, const TempDir& dir) {
         const fs::path file = dir / "ttyFile";
         std::ofstream(file) << "no device";
         Scenario s {file.string()};
         s.expected = Expect(Cause::kNotAPort, 0);
         return s;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.rootOnly && !Root()) continue;  // an unprivileged user cannot hand the device to a group
    PtyPair pty;
    TempDir dir;
    const Scenario s = c.arrange(pty, dir);
    if (::testing::Test::HasFailure()) return;
    auto attempt = [&] {
      SerialPort port(s.lockDirs);
      EXPECT_FALSE(port.Open(s.path));
      return Encode(port.LastOpenFailure());
    };
    const std::optional<std::string> answer = s.asUser ? RunInChild(s.asUser, attempt) : attempt();
    ASSERT_TRUE(answer.has_value()) << "the attempt as another user did not finish";
    const OpenFailure got = Decode(*answer);
    EXPECT_EQ(int(got.cause), int(s.expected.cause));
    EXPECT_EQ(got.error, s.expected.error);
    EXPECT_EQ(got.owner, s.expected.owner);
    EXPECT_EQ(got.group, s.expected.group);
    EXPECT_EQ(got.mode, s.expected.mode);
    EXPECT_EQ(got.holderPid, s.expected.holderPid);
    EXPECT_EQ(got.holder, s.expected.holder);
  }
}

TEST(OpenFailureOnPty, AnOpenThatWorksLeavesNoFailure) {
  PtyPair pty;
  SerialPort port(std::vector<std::string> {});
  ASSERT_FALSE(port.Open("/nonexistent/ttyUSB9"));
  EXPECT_EQ(port.LastOpenFailure().cause, Cause::kVanished);
  ASSERT_TRUE(port.Open(pty.path()));
  EXPECT_EQ(port.LastOpenFailure().cause, Cause::kNone);
  EXPECT_FALSE(port.Open(""));
  EXPECT_EQ(port.LastOpenFailure().cause, Cause::kNone) << "no name: nothing to explain";
}

}  // namespace
}  // namespace tw::platform
