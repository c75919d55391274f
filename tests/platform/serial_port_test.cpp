#include "platform/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "port_test_kit.h"
#include "pty_pair.h"
#include "temp_dir.h"

namespace tw::platform {
namespace {

using tw::test::OpenInChild;
using tw::test::PtyPair;
using tw::test::TempDir;
using tw::test::WaitFor;

std::string AllByteValues() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(char(i));
  return s;
}

// A pseudo-terminal forces 8 data bits and ignores parity and stop bits, so
// the settings themselves are checked here, from starting points a real
// device may have been left in.
TEST(LineSettings, AreEightNOneRawWithoutFlowControlFromAnyStart) {
  termios cooked {};
  cooked.c_cflag = CS7 | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL | B9600;
  cooked.c_iflag = IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | PARMRK | BRKINT;
  cooked.c_oflag = OPOST | ONLCR | OCRNL;
  cooked.c_lflag = ICANON | ECHO | ECHOE | ISIG | IEXTEN;
  cooked.c_cc[VMIN] = 1;
  cooked.c_cc[VTIME] = 5;
  termios fiveBits {};
  fiveBits.c_cflag = CS5 | B115200;
  for (const termios& start : {termios {}, cooked, fiveBits}) {
    const LineSettings line = LineSettingsFrom(start);
    const termios& t = line.attributes;
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8)) << "8 data bits";
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), 0u) << "no parity";
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u) << "1 stop bit";
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u) << "no hardware flow control";
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u) << "no software flow control";
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD)) << "receiver on, modem lines ignored";
    EXPECT_EQ(t.c_cflag & HUPCL, 0u) << "closing must not toggle the modem lines";
    EXPECT_EQ(t.c_iflag, 0u) << "raw input";
    EXPECT_EQ(t.c_oflag, 0u) << "raw output";
    EXPECT_EQ(t.c_lflag, 0u) << "no line discipline";
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_EQ(line.modemLinesToClear, TIOCM_DTR | TIOCM_RTS) << "DTR and RTS low";
    EXPECT_EQ(t.c_cflag & CBAUD, start.c_cflag & CBAUD) << "the rate is set apart, through termios2";
  }
}

TEST(SerialPortOnPty, ConfigureMakesARawEightNOneLineAtEveryRate) {
  for (int baud : {2400, 9600, 115200, 921600, 1382400, 1843200, 2764800, 3686400}) {
    SCOPED_TRACE(baud);
    PtyPair pty;
    // Start from a cooked, flow-controlled line, so every setting has to change.
    termios t {};
    ::tcgetattr(pty.slave(), &t);
    t.c_cflag |= CSTOPB | CRTSCTS | HUPCL;
    t.c_cflag &= ~(CLOCAL | CREAD);
    t.c_iflag |= IXON | IXOFF | ICRNL | INPCK;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ICANON | ECHO | ISIG;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 5;
    ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &t), 0);
    ASSERT_EQ(::tcgetattr(pty.slave(), &t), 0);
    ASSERT_TRUE((t.c_cflag & CRTSCTS) && (t.c_iflag & IXON) && (t.c_lflag & ICANON));

    SerialPort port;
    ASSERT_TRUE(port.Open(pty.path()));
    EXPECT_TRUE(port.Configure(baud));
    // The terminal's settings are shared: read them through the other descriptor.
    EXPECT_EQ(tw_get_custom_baud(pty.slave()), baud);
    termios r {};
    ASSERT_EQ(::tcgetattr(pty.slave(), &r), 0);
    EXPECT_EQ(r.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(r.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u);
    EXPECT_EQ(r.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
    EXPECT_EQ(r.c_iflag, 0u);
    EXPECT_EQ(r.c_oflag, 0u);
    EXPECT_EQ(r.c_lflag, 0u);
    EXPECT_EQ(r.c_cc[VMIN], 0);
    EXPECT_EQ(r.c_cc[VTIME], 0);
  }
}

// A driver may hold the nearest rate it can make; further off than a
// fiftieth is a rate it did not apply.
TEST(SerialPort, HoldsARateWithinAFiftieth) {
  struct Case {
    int asked, held;
    bool holds;
  };
  for (const Case c : {Case {9600, 9600, true}, Case {3686400, 3686400 - 73728, true},
                       Case {3686400, 3686400 - 73729, false}, Case {1382400, 1382400 + 27648, true},
                       Case {1382400, 1382400 + 27649, false}, Case {3686400, 9600, false}, Case {9600, -1, false},
                       Case {9600, 0, false}, Case {0, 0, false}}) {
    SCOPED_TRACE(std::to_string(c.asked) + " held as " + std::to_string(c.held));
    EXPECT_EQ(HoldsRate(c.asked, c.held), c.holds);
  }
}

TEST(SerialPortOnPty, OpenIsExclusiveUntilClosed) {
  PtyPair pty;
  TempDir dir;
  const std::string alias = (dir / "ttyAlias0").string();
  ASSERT_EQ(::symlink(pty.path().c_str(), alias.c_str()), 0);
  const bool root = ::geteuid() == 0;
  if (root) ::chmod(pty.path().c_str(), 0666);

  struct Opener {
    const char* who;
    std::function<bool()> open;
  };
  SerialPort second;
  std::vector<Opener> others = {
      {"second port object, same path", [&] { bool ok = second.Open(pty.path()); second.Close(); return ok; }},
      {"second port object, through a symlink", [&] { bool ok = second.Open(alias); second.Close(); return ok; }},
      {"another process", [&] { return OpenInChild(pty.path()); }},
  };
  if (root) others.push_back({"another process, unprivileged", [&] { return OpenInChild(pty.path(), 65534); }});

  SerialPort first;
  ASSERT_TRUE(first.Open(pty.path()));
  EXPECT_FALSE(first.Open(pty.path())) << "an open port stays as it is";
  EXPECT_TRUE(first.IsOpen());
  for (const auto& o : others) EXPECT_FALSE(o.open()) << o.who << " got in while the port was held";

  first.Close();
  EXPECT_FALSE(first.IsOpen());
  // Unprivileged last: it fails if the exclusive flag outlived our close.
  for (const auto& o : others) EXPECT_TRUE(o.open()) << o.who << " locked out after close";
  EXPECT_TRUE(first.Open(pty.path())) << "reopen after close";
}

TEST(SerialPortOnPty, OpenRefusesWhatIsNoPort) {
  TempDir dir;
  const std::string file = (dir / "ttyFile").string();
  std::ofstream(file) << "not a device";
  for (const std::string& path : {std::string(), std::string("/nonexistent/ttyS0"), dir.Path(), file}) {
    SCOPED_TRACE(path);
    SerialPort port;
    EXPECT_FALSE(port.Open(path));
    EXPECT_FALSE(port.IsOpen());
  }
  std::ifstream in(file);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "not a device");
}

TEST(SerialPortOnPty, PassesEveryByteValueUnchangedBothWays) {
  PtyPair pty;
  SerialPort port;
  ASSERT_TRUE(port.Open(pty.path()));
  ASSERT_TRUE(port.Configure(9600));
  const std::string bytes = AllByteValues() + AllByteValues();  // XON, XOFF, ^C, CR, LF, 0x00 ...

  ASSERT_TRUE(pty.Send(bytes));
  ASSERT_TRUE(WaitFor([&] { return port.BytesWaiting() == int(bytes.size()); }));
  std::string got(bytes.size() + 10, '\0');
  EXPECT_EQ(port.Read(got.data(), int(got.size())), int(bytes.size()));
  got.resize(bytes.size());
  EXPECT_EQ(got, bytes);

  EXPECT_EQ(port.Write(bytes.data(), int(bytes.size())), int(bytes.size()));
  EXPECT_EQ(pty.Receive(bytes.size()), bytes);
}

TEST(SerialPortOnPty, ReadTakesOnlyWhatWaitsAndDiscardDropsIt) {
  PtyPair pty;
  SerialPort port;
  ASSERT_TRUE(port.Open(pty.path()));
  ASSERT_TRUE(port.Configure(115200));
  char buf[64];
  EXPECT_EQ(port.Read(buf, sizeof buf), 0) << "nothing waiting: returns at once";
  EXPECT_EQ(port.BytesWaiting(), 0);

  ASSERT_TRUE(pty.Send(std::string(300, 'x')));
  ASSERT_TRUE(WaitFor([&] { return port.BytesWaiting() == 300; }));
  port.DiscardInput();
  EXPECT_EQ(port.BytesWaiting(), 0);

  ASSERT_TRUE(pty.Send("tail"));
  ASSERT_TRUE(WaitFor([&] { return port.BytesWaiting() == 4; }));
  EXPECT_EQ(port.Read(buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "tail");
}

TEST(SerialPortOnPty, UnpluggedDeviceFailsAtOnceEverywhere) {
  PtyPair pty;
  SerialPort port;
  ASSERT_TRUE(port.Open(pty.path()));
  ASSERT_TRUE(port.Configure(9600));
  ASSERT_TRUE(pty.Send("lost"));
  ASSERT_TRUE(WaitFor([&] { return port.BytesWaiting() == 4; }));
  pty.Unplug();

  EXPECT_EQ(port.BytesWaiting(), -1);
  char buf[16];
  EXPECT_EQ(port.Read(buf, sizeof buf), 0);
  EXPECT_LT(port.Write("AT\r\n", 4), 4);
  EXPECT_FALSE(port.Configure(9600));
  port.DiscardInput();
  port.Close();
  EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPortOnPty, WriteWaitsForRoomButGivesUpOnAStalledLine) {
  PtyPair pty;
  SerialPort port;
  ASSERT_TRUE(port.Open(pty.path()));
  ASSERT_TRUE(port.Configure(3686400));
  port.SetWriteStallLimit(200);

  // Far more than the terminal buffers: Write has to wait for the reader.
  std::string big(60000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = char('A' + i % 26);
  std::string got;
  std::thread reader([&] { got = pty.Receive(big.size()); });
  EXPECT_EQ(port.Write(big.data(), int(big.size())), int(big.size()));
  reader.join();
  EXPECT_EQ(got, big);

  // Output stopped: nothing is accepted, so Write must come back unfinished.
  ASSERT_EQ(::tcflow(pty.slave(), TCOOFF), 0);
  EXPECT_LT(port.Write(big.data(), 1000), 1000);
  ASSERT_EQ(::tcflow(pty.slave(), TCOON), 0);
  pty.Take();
  EXPECT_EQ(port.Write("AT\r\n", 4), 4);
  EXPECT_EQ(pty.Receive(4), "AT\r\n");
}

TEST(SerialPortOnFifo, DiscardDropsWaitingBytesOfANonTerminal) {
  TempDir dir;
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  SerialPort port;
  ASSERT_TRUE(port.Open(fifo));
  EXPECT_FALSE(port.Configure(9600)) << "no line settings on a FIFO";
  const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(w, 0);
  const std::string bytes(6000, 'z');
  ASSERT_EQ(::write(w, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  EXPECT_EQ(port.BytesWaiting(), 6000);
  port.DiscardInput();
  EXPECT_EQ(port.BytesWaiting(), 0);
  ASSERT_EQ(::write(w, "OK", 2), 2);
  char buf[8];
  EXPECT_EQ(port.Read(buf, sizeof buf), 2);
  ::close(w);
}

}  // namespace
}  // namespace tw::platform
