#include "platform/port_list.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <fstream>
#include <optional>

#include "platform/serial_port.h"
#include "pty_pair.h"

extern char** environ;

namespace tw::platform {
namespace {

namespace fs = std::filesystem;
using tw::test::PtyPair;
using tw::test::WaitFor;

struct FakeRoots {
  fs::path top, sys, dev, virt;
  FakeRoots() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tw-ports-XXXXXX").string();
    top = ::mkdtemp(tmpl.data());
    sys = top / "sys";
    dev = top / "dev";
    virt = top / "virt";
    fs::create_directories(sys);
    fs::create_directories(dev);
    fs::create_directories(virt);
  }
  ~FakeRoots() { fs::remove_all(top); }

  // A /sys/class/tty entry; hardware has a device link, serial_core a type.
  void SysEntry(const std::string& name, bool device, std::optional<std::string> type = {}) {
    fs::create_directories(sys / name);
    if (device) fs::create_directory_symlink("../../devices/platform/serial", sys / name / "device");
    if (type) std::ofstream(sys / name / "type") << *type << "\n";
  }
  void DevNode(const std::string& name) { std::ofstream(dev / name) << ""; }
  std::vector<std::string> List() const { return ListSerialPortsIn(sys, dev, virt); }
};

TEST(PortList, ListsDevicesThenPtyLinksThenPublishedPortsEachInNaturalOrder) {
  FakeRoots r;
  PtyPair a, b;
  for (const char* n : {"ttyS10", "ttyS2", "ttyS1"}) r.SysEntry(n, true, "4");
  r.SysEntry("ttyS0", true, "0");       // 8250 placeholder: no chip behind it
  r.SysEntry("ttyUSB0", true);          // USB serial has no type
  r.SysEntry("ttyACM1", true);
  r.SysEntry("rfcomm0", true);
  r.SysEntry("tty0", false);            // virtual console
  r.SysEntry("console", false);
  r.SysEntry("ttyUSB7", true);          // no node in /dev
  for (const char* n : {"ttyS0", "ttyS1", "ttyS2", "ttyS10", "ttyUSB0", "ttyACM1", "rfcomm0", "tty0", "console"})
    r.DevNode(n);

  fs::create_symlink(b.path(), r.dev / "ttyV10");
  fs::create_symlink(a.path(), r.dev / "ttyV2");
  fs::create_symlink("/dev/pts/999999", r.dev / "ttyGone");  // pair already torn down
  fs::create_symlink(r.dev / "ttyS1", r.dev / "ttyAlias");   // a link, but not to a pty
  fs::create_symlink(a.path(), r.dev / "cuaV0");             // not named tty*

  fs::create_symlink(b.path(), r.virt / "sim10");
  fs::create_symlink(a.path(), r.virt / "sim2");
  fs::create_symlink("/dev/pts/999999", r.virt / "simDead");  // simulator died
  fs::create_symlink(a.path(), r.virt / ".sim3.tmp");
  std::ofstream(r.virt / "notes.txt") << "not a port";

  const std::string d = r.dev.string() + "/", v = r.virt.string() + "/";
  const std::vector<std::string> expected = {
      d + "rfcomm0", d + "ttyACM1", d + "ttyS1", d + "ttyS2", d + "ttyS10", d + "ttyUSB0",
      d + "ttyV2",   d + "ttyV10",  v + "sim2",  v + "sim10",
  };
  EXPECT_EQ(r.List(), expected);
}

TEST(PortList, ALoneSimulatorsPortComesFirst) {
  FakeRoots r;
  PtyPair a, b;
  r.SysEntry("ttyUSB0", true);
  r.DevNode("ttyUSB0");
  fs::create_symlink(b.path(), r.dev / "ttyV0");
  fs::create_symlink(a.path(), r.virt / "sim-VX-60");
  fs::create_symlink("/dev/pts/999999", r.virt / "sim-QM-31D");  // died: not running
  const std::string d = r.dev.string() + "/", v = r.virt.string() + "/";
  EXPECT_EQ(r.List(), (std::vector<std::string>{v + "sim-VX-60", d + "ttyUSB0", d + "ttyV0"}));
}

// Which on-board UARTs are left out, decided from sysfs alone: the kernel's
// own links as they read on each kind of machine.
TEST(PortList, OnBoardUartsWithoutAChipAreLeftOut) {
  struct Case {
    const char* name;
    const char* device;  // the entry's device link, nullptr for none
    const char* type;    // the type attribute, nullptr for none
    bool listed;
    const char* why;
  };
  const Case cases[] = {
      {"ttyS0", "../../../00:01:0.0", "4", true, "16550A found through PnP/ACPI (kernel 6.5 and later)"},
      {"ttyS1", "../../../serial8250:0.1", "0", false, "serial8250 placeholder: no chip, type PORT_UNKNOWN"},
      {"ttyS2", "../../../serial8250:0.2", "4", true, "legacy probe found a chip at the standard address"},
      {"ttyS3", "../../../serial8250", "0", false, "placeholder before kernel 6.5"},
      {"ttyS5", "../../../serial8250", nullptr, false, "no type attribute: the legacy platform device's ports go"},
      {"ttyS6", "../../../00:02", nullptr, true, "no type attribute, but PnP found the port"},
      {"ttyS7", "../../../0000:02:00.0:0.0", "0", false, "a PCI card's unused port is no port either"},
      {"ttyAMA0", "../../../fe201000.serial:0.0", "32", true, "PL011 on a board: a platform device, but not 8250's"},
      {"ttyUSB0", "../../../ttyUSB0", nullptr, true, "USB serial has no type"},
      {"rfcomm0", nullptr, nullptr, true, "Bluetooth port bound but not connected: no parent device yet"},
      {"rfcomm1", "../../../hci0:12", nullptr, true, "Bluetooth port while connected"},
      {"tty1", nullptr, nullptr, false, "virtual console"},
      {"ptmx", nullptr, nullptr, false, "the pseudo-terminal multiplexer"},
  };
  FakeRoots r;
  for (const Case& c : cases) {
    fs::create_directories(r.sys / c.name);
    if (c.device) fs::create_directory_symlink(c.device, r.sys / c.name / "device");
    if (c.type) std::ofstream(r.sys / c.name / "type") << c.type << "\n";
    r.DevNode(c.name);
  }
  const std::vector<std::string> listed = r.List();
  for (const Case& c : cases) {
    const bool found = std::find(listed.begin(), listed.end(), (r.dev / c.name).string()) != listed.end();
    EXPECT_EQ(found, c.listed) << c.name << ": " << c.why;
  }
}

TEST(PortList, MissingSourcesGiveAnEmptyList) {
  EXPECT_TRUE(ListSerialPortsIn("/nonexistent/sys", "/nonexistent/dev", "/nonexistent/virt").empty());
}

TEST(PortList, VirtualDirectoryFollowsTheRuntimeDirectory) {
  FakeRoots r;
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;

  ::setenv("XDG_RUNTIME_DIR", r.top.c_str(), 1);
  const std::string dir = VirtualPortDirectory(true);
  EXPECT_EQ(dir, (r.top / "tarnwick" / "ports").string());
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Without it, the temporary directory: TMPDIR's, else /tmp.
  ::unsetenv("XDG_RUNTIME_DIR");
  const char* savedTemp = std::getenv("TMPDIR");
  const std::optional<std::string> restoreTemp = savedTemp ? std::optional<std::string>(savedTemp) : std::nullopt;
  const std::string user = "tarnwick-" + std::to_string(::getuid());
  ::setenv("TMPDIR", r.top.c_str(), 1);
  EXPECT_EQ(VirtualPortDirectory(), (r.top / user / "ports").string());
  ::unsetenv("TMPDIR");
  EXPECT_EQ(VirtualPortDirectory(), "/tmp/" + user + "/ports");

  if (restoreTemp) ::setenv("TMPDIR", restoreTemp->c_str(), 1);
  if (restore) ::setenv("XDG_RUNTIME_DIR", restore->c_str(), 1);
}

// socat makes the kind of null-modem pair users make by hand; one end is
// linked into the device directory, the other published like a simulator.
TEST(PortList, RealSocatPairIsListedAndOpens) {
  FakeRoots r;
  const std::string devLink = (r.dev / "ttyTWTEST0").string();
  const std::string otherEnd = (r.top / "other").string();
  std::string a1 = "pty,raw,echo=0,link=" + devLink, a2 = "pty,raw,echo=0,link=" + otherEnd;
  char* argv[] = {const_cast<char*>("socat"), const_cast<char*>("-d"), const_cast<char*>("-d"),
                  a1.data(), a2.data(), nullptr};
  pid_t pid = 0;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  const int rc = ::posix_spawnp(&pid, "socat", &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) GTEST_SKIP() << "socat is not installed";
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
      }
    }
  } reaper {pid};

  ASSERT_TRUE(WaitFor([&] { return fs::is_character_file(devLink) && fs::is_character_file(otherEnd); }))
      << "socat made no pty pair";
  const std::string published = (r.virt / "qm-sim0").string();
  fs::create_symlink(fs::read_symlink(otherEnd), published);

  EXPECT_EQ(r.List(), (std::vector<std::string> {published, devLink}));  // a lone simulator leads

  SerialPort near, far;
  ASSERT_TRUE(near.Open(devLink));
  ASSERT_TRUE(far.Open(published));
  ASSERT_TRUE(near.Configure(9600));
  ASSERT_TRUE(far.Configure(9600));
  ASSERT_EQ(near.Write("AT+NAME?\r\n", 10), 10);
  std::string got;
  ASSERT_TRUE(WaitFor([&] {
    char buf[32];
    const int n = far.Read(buf, sizeof buf);
    got.append(buf, std::size_t(n));
    return got.size() >= 10;
  }));
  EXPECT_EQ(got, "AT+NAME?\r\n");
  near.Close();
  far.Close();

  // socat gone: its own link disappears and ours dangles; neither is listed.
  // (A parallel test may get the freed terminal number at once, which makes
  // our link live again and rightly listed; what must never be listed is a
  // link to nothing.)
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  reaper.pid = 0;
  for (const std::string& port : r.List())
    EXPECT_TRUE(fs::is_character_file(port)) << port << " is listed but leads nowhere";
  EXPECT_FALSE(fs::exists(devLink)) << "socat removes its own link";
}

}  // namespace
}  // namespace tw::platform
