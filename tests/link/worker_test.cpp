// The worker over real pseudo-terminals: what is queued is written, what
// arrives is handed over as blocks and replies, and the hand-over between the
// GUI thread and the worker survives closing, reopening and unplugging.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io_probe.h"
#include "link/comm_thread.h"
#include "platform/serial_port.h"
#include "pty_pair.h"
#include "thread_cpu.h"

namespace tw::link {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using tw::test::PtyPair;
using tw::test::WaitFor;

std::string Bytes(const Delivery& d) {
  return std::string(reinterpret_cast<const char*>(d.bytes.data()), std::size_t(d.length));
}

bool Queue(TCommThread& link, const std::string& s) {
  return link.QueueBytes(reinterpret_cast<const std::uint8_t*>(s.data()), int(s.size()));
}

// What the GUI thread would have seen, in the order it saw it.
struct Inbox {
  std::vector<Delivery> items;

  void Take(TCommThread& link) {
    link.Deliver([&](const Delivery& d) { items.push_back(d); });
  }
  template <typename Pred>
  bool Until(TCommThread& link, Pred done, std::chrono::milliseconds limit = 20s) {
    return WaitFor([&] {
      Take(link);
      return done(*this);
    }, limit);
  }
  std::string BlockBytes() const {
    std::string s;
    for (const auto& d : items)
      if (d.kind == Delivery::Kind::Block) s += Bytes(d);
    return s;
  }
  std::vector<std::string> Replies() const {
    std::vector<std::string> r;
    for (const auto& d : items)
      if (d.kind == Delivery::Kind::Reply) r.push_back(Bytes(d));
    return r;
  }
  // Each CRLF reply comes after the block that completed its line.
  void ExpectRepliesAfterTheirBlocks(const std::string& stream) const {
    std::size_t logged = 0, cursor = 0;
    for (const auto& d : items) {
      if (d.kind == Delivery::Kind::Block) {
        logged += std::size_t(d.length);
        continue;
      }
      const std::size_t at = stream.find(Bytes(d) + "\r\n", cursor);
      ASSERT_NE(at, std::string::npos) << "reply not in the stream: " << Bytes(d);
      cursor = at + std::size_t(d.length) + 2;
      ASSERT_LE(cursor, logged) << "reply handed over before the block holding it: " << Bytes(d);
    }
  }
};

long MsSince(std::chrono::steady_clock::time_point t) {
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count());
}

struct Exchange {
  const char* name;
  Dialect dialect;
  std::string command;
  std::string answer;
  std::vector<std::string> replies;
};

TEST(LinkWorker, WritesQueuedBytesAndHandsOverBlocksThenReplies) {
  const std::vector<Exchange> exchanges = {
      {"name query", Dialect::Crlf, "AT+NAME?\r\n", "+NAME:abc\r\nOK\r\n", {"+NAME:abc", "OK"}},
      {"leading line ends", Dialect::Crlf, "AT+VERSION?\r\n", "\r\n+VERSION:2.1\r\n\r\nOK\r\n",
       {"+VERSION:2.1", "OK"}},
      {"zero byte in a line", Dialect::Crlf, "AT\r\n", "A\0B\r\n"s, {"A\0B"s}},
      {"bare answer", Dialect::Bare, "AT+BAUD8", "OK115200", {"OK115200"}},
  };
  for (const auto& x : exchanges) {
    SCOPED_TRACE(x.name);
    PtyPair pty;
    TCommThread link(nullptr);
    ASSERT_TRUE(link.OpenPort(pty.path(), 9600, x.dialect));
    EXPECT_TRUE(link.PortOpen());
    ASSERT_TRUE(Queue(link, x.command));
    EXPECT_EQ(pty.Receive(x.command.size()), x.command);

    ASSERT_TRUE(pty.Send(x.answer));
    Inbox in;
    ASSERT_TRUE(in.Until(link, [&](const Inbox& i) {
      return i.BlockBytes().size() >= x.answer.size() && i.Replies().size() >= x.replies.size();
    }));
    EXPECT_EQ(in.BlockBytes(), x.answer);
    for (const auto& d : in.items) {
      ASSERT_GE(d.bytes.size(), std::max<std::size_t>(std::size_t(d.length) + 1, 100));
      for (std::size_t k = std::size_t(d.length); k < d.bytes.size(); ++k) ASSERT_EQ(d.bytes[k], 0);
    }
    if (x.dialect == Dialect::Crlf) {
      EXPECT_EQ(in.Replies(), x.replies);
      in.ExpectRepliesAfterTheirBlocks(x.answer);
    } else {
      // A bare reply is whatever one poll caught; the framing tests pin that down.
      std::string joined;
      for (const auto& r : in.Replies()) joined += r;
      EXPECT_EQ(joined, x.answer);
      EXPECT_EQ(in.items.front().kind, Delivery::Kind::Block);
    }
  }
}

// A bare answer has no end mark: the worker closes it once the line has
// been quiet, never before the 110 ms mark. One answer cut in two would stand
// its tail in front of every answer after it.
TEST(LinkWorker, BareAnswersAreReadWholeHoweverLateOrSplit) {
  struct Piece {
    int atMs;  // after the command has reached the module
    std::string bytes;
  };
  struct Turn {
    std::string command;
    std::vector<Piece> answer;
  };
  struct Case {
    const char* name;
    std::vector<Turn> turns;
    std::vector<std::string> replies;
  };
  const std::vector<Case> cases = {
      {"pieces 30 ms apart, past the mark",
       {{"AT+VERSION", {{60, "QM32"}, {90, "D-V1"}, {120, ".4"}}}, {"AT+PIN?", {{0, "+PIN:0386"}}}},
       {"QM32D-V1.4", "+PIN:0386"}},
      {"an answer that starts after the mark",
       {{"AT+NAME?", {{150, "+NAME:"}, {180, "Late"}}}, {"AT+PIN?", {{0, "+PIN:0386"}}}},
       {"+NAME:Late", "+PIN:0386"}},
      // A module that acknowledges its reset at once, with fewer bytes than
      // framing waits for.
      {"a two-byte acknowledgement",
       {{"AT+RESET", {{0, "OK"}}}, {"AT+NAME?", {{0, "+NAME:QM-32D"}}}},
       {"OK", "+NAME:QM-32D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyPair pty;
    TCommThread link(nullptr);
    Inbox in;
    ASSERT_TRUE(link.OpenPort(pty.path(), 9600, Dialect::Bare));
    std::string stream;
    for (const Turn& turn : c.turns) {
      // The next command goes out once the answer before it is in, as the
      // sequences send it.
      const std::size_t before = in.Replies().size();
      const auto queued = std::chrono::steady_clock::now();
      ASSERT_TRUE(Queue(link, turn.command));
      ASSERT_EQ(pty.Receive(turn.command.size()), turn.command);
      const auto heard = std::chrono::steady_clock::now();
      for (const Piece& p : turn.answer) {
        std::this_thread::sleep_until(heard + std::chrono::milliseconds(p.atMs));
        ASSERT_TRUE(pty.Send(p.bytes));
        stream += p.bytes;
      }
      ASSERT_TRUE(in.Until(link, [&](const Inbox& i) { return i.Replies().size() > before; }));
      EXPECT_GE(MsSince(queued), 110) << "closed before the mark";
    }
    ASSERT_TRUE(in.Until(link, [&](const Inbox& i) { return i.BlockBytes() == stream; }));
    EXPECT_EQ(in.Replies(), c.replies);
    link.ClosePort();
  }
}

// A bare line that never rests is no answer to wait out: it goes on being
// handed over, whole, while it streams.
TEST(LinkWorker, ABareLineThatNeverRestsLosesNothing) {
  PtyPair pty;
  TCommThread link(nullptr);
  Inbox in;
  ASSERT_TRUE(link.OpenPort(pty.path(), 115200, Dialect::Bare));
  std::string stream;
  for (int i = 0; i < 80; ++i) {
    std::string chunk(250, char('a' + i % 26));
    ASSERT_TRUE(pty.Send(chunk));
    stream += chunk;
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(in.Until(link, [&](const Inbox& i) {
    std::size_t replied = 0;
    for (const auto& r : i.Replies()) replied += r.size();
    return i.BlockBytes() == stream && replied == stream.size();
  })) << "handed over: " << in.BlockBytes().size() << " of " << stream.size();
  std::string joined;
  for (const auto& r : in.Replies()) joined += r;
  EXPECT_EQ(joined, stream);
  link.ClosePort();
}

TEST(LinkWorker, OpenFailureChangesNothing) {
  PtyPair pty;
  TCommThread holder(nullptr);
  ASSERT_TRUE(holder.OpenPort(pty.path(), 9600, Dialect::Crlf));
  for (const std::string& name : {std::string("/nonexistent/ttyS9"), std::string(), pty.path()}) {
    SCOPED_TRACE(name);
    TCommThread link(nullptr);
    link.SetDialect(Dialect::Crlf);
    EXPECT_FALSE(link.OpenPort(name, 9600, Dialect::Bare));
    EXPECT_FALSE(link.PortOpen());
    EXPECT_EQ(link.GetDialect(), Dialect::Crlf);
    EXPECT_FALSE(Queue(link, "AT\r\n"));
    EXPECT_EQ(link.PendingTransmit(), 0);
    EXPECT_FALSE(link.SetBaudRate(9600)) << "no port to set";
    EXPECT_FALSE(link.PortOpen()) << "a rate change does not open a port";
  }
}

TEST(LinkWorker, RatesReachTheTerminal) {
  PtyPair pty;
  TCommThread link(nullptr);
  ASSERT_TRUE(link.OpenPort(pty.path(), 1382400, Dialect::Crlf));
  EXPECT_EQ(platform::tw_get_custom_baud(pty.slave()), 1382400);
  EXPECT_TRUE(link.SetBaudRate(3686400));
  EXPECT_TRUE(link.PortOpen());
  EXPECT_EQ(platform::tw_get_custom_baud(pty.slave()), 3686400);
  link.ClosePort();
  EXPECT_FALSE(link.SetBaudRate(9600));
  EXPECT_FALSE(link.PortOpen());
  EXPECT_EQ(platform::tw_get_custom_baud(pty.slave()), 3686400) << "no port, no change";
}

// A rate the terminal does not take fails the open with the reason, and
// the port is let go of again.
TEST(LinkWorker, ARefusedRateFailsTheOpenAndFreesThePort) {
  PtyPair pty;
  TCommThread link(nullptr);
  EXPECT_FALSE(link.OpenPort(pty.path(), 0, Dialect::Crlf));
  EXPECT_EQ(link.LastOpenFailure().cause, platform::OpenFailure::Cause::kOther);
  EXPECT_EQ(link.LastOpenFailure().error, EINVAL);
  EXPECT_FALSE(link.PortOpen());
  platform::SerialPort other;
  EXPECT_TRUE(other.Open(pty.path())) << "the failed open still holds the port";
  other.Close();
  ASSERT_TRUE(link.OpenPort(pty.path(), 9600, Dialect::Crlf));
  EXPECT_FALSE(link.SetBaudRate(0));
  EXPECT_TRUE(link.PortOpen()) << "a refused rate change leaves the port open";
  EXPECT_EQ(platform::tw_get_custom_baud(pty.slave()), 9600);
  link.ClosePort();
}

TEST(LinkWorker, TransmitAppendsAreWholeOrRefused) {
  struct Case {
    int length;
    bool accepted;
  };
  for (const Case c : {Case {2000, true}, Case {TCommThread::kTransmitGrowLimit - 1, true},
                       Case {TCommThread::kTransmitGrowLimit, false}}) {
    SCOPED_TRACE(c.length);
    PtyPair pty;
    TCommThread link(nullptr);
    EXPECT_FALSE(Queue(link, "AT\r\n")) << "no port open";
    ASSERT_TRUE(link.OpenPort(pty.path(), 115200, Dialect::Crlf));
    std::string command(std::size_t(c.length), '\0');
    for (std::size_t i = 0; i < command.size(); ++i) command[i] = char('a' + i % 23);
    EXPECT_EQ(Queue(link, command), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(link.PendingTransmit(), 0) << "nothing of a refused append stays";
    }
    // A marker behind it shows where the command ends; at the limit it fits
    // only once the worker has taken the command.
    ASSERT_TRUE(WaitFor([&] { return link.PendingTransmit() == 0; }));
    ASSERT_TRUE(Queue(link, "END\r\n"));
    const std::string expected = (c.accepted ? command : "") + "END\r\n";
    EXPECT_EQ(pty.Receive(expected.size()), expected);
  }
}

// A FIFO stands in for the port here: a terminal never reports more than
// 4095 bytes waiting (the line discipline's buffer), a FIFO does.
TEST(LinkWorker, MoreThan5000BytesWaitingAreDiscardedUnseen) {
  struct Case {
    int burst;
    bool delivered;
  };
  for (const Case c : {Case {6000, false}, Case {5000, true}}) {
    SCOPED_TRACE(c.burst);
    std::string tmpl = (std::filesystem::temp_directory_path() / "tw-fifo-XXXXXX").string();
    const std::filesystem::path dir = ::mkdtemp(tmpl.data());
    const std::string fifo = (dir / "port").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TCommThread link(nullptr);
    ASSERT_TRUE(link.OpenPort(fifo, 9600, Dialect::Crlf));
    const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(w, 0);

    const std::string burst = std::string(std::size_t(c.burst) - 2, 'x') + "\r\n";
    ASSERT_EQ(::write(w, burst.data(), burst.size()), ssize_t(burst.size()));  // one pipe write: seen whole
    ASSERT_TRUE(WaitFor([&] {
      int n = 0;
      ::ioctl(w, FIONREAD, &n);
      return n == 0;
    })) << "the worker neither read nor discarded the burst";
    ASSERT_EQ(::write(w, "OK\r\n", 4), 4);

    Inbox in;
    ASSERT_TRUE(in.Until(link, [](const Inbox& i) {
      return !i.Replies().empty() && i.Replies().back() == "OK";
    }));
    if (c.delivered) {
      EXPECT_EQ(in.BlockBytes(), burst + "OK\r\n");
      EXPECT_EQ(in.Replies(), (std::vector<std::string> {burst.substr(0, burst.size() - 2), "OK"}));
    } else {
      EXPECT_EQ(in.BlockBytes(), "OK\r\n");
      EXPECT_EQ(in.Replies(), (std::vector<std::string> {"OK"}));
    }
    link.ClosePort();
    ::close(w);
    std::filesystem::remove_all(dir);
  }
}

TEST(LinkWorker, ParkAndWakeKeepQueuedBytesAndAHalfLine) {
  PtyPair pty;
  TCommThread link(nullptr);
  Inbox in;
  ASSERT_TRUE(link.OpenPort(pty.path(), 9600, Dialect::Crlf));
  ASSERT_TRUE(pty.Send("+NAME:ab"));
  ASSERT_TRUE(in.Until(link, [](const Inbox& i) { return i.BlockBytes() == "+NAME:ab"; }));

  // The worker takes queued bytes only at the top of a cycle, where it also
  // honours a park; queueing and closing straight after usually leaves the
  // bytes behind. When the worker happened to be right there, try again.
  std::string writtenBefore, carried;
  for (int attempt = 0; attempt < 50 && carried.empty(); ++attempt) {
    char cmd[32];
    std::snprintf(cmd, sizeof cmd, "AT+PIN%04d\r\n", attempt);
    ASSERT_TRUE(Queue(link, cmd));
    link.ClosePort();
    const int pending = link.PendingTransmit();
    if (pending == int(std::strlen(cmd))) {
      carried = cmd;
    } else {
      ASSERT_EQ(pending, 0) << "a command split between two cycles";
      writtenBefore += cmd;
      ASSERT_TRUE(link.OpenPort(pty.path(), 9600, Dialect::Crlf));
    }
  }
  ASSERT_FALSE(carried.empty()) << "the worker always got the bytes before the park";
  EXPECT_FALSE(link.PortOpen());
  // The half line is no reply yet; below, its end makes it one whole, so the
  // worker kept exactly "+NAME:ab" over the park.
  in.Take(link);
  EXPECT_TRUE(in.Replies().empty());
  // A park is acknowledged only after a write has finished, so all there is
  // to read is here already, and the carried command is not.
  EXPECT_EQ(pty.Take(), writtenBefore);

  ASSERT_TRUE(link.OpenPort(pty.path(), 9600, Dialect::Crlf));
  EXPECT_EQ(pty.Receive(carried.size()), carried);
  ASSERT_TRUE(pty.Send("c\r\n"));
  ASSERT_TRUE(in.Until(link, [](const Inbox& i) { return !i.Replies().empty(); }));
  EXPECT_EQ(in.Replies(), (std::vector<std::string> {"+NAME:abc"}));
}

// The GUI thread closes and reopens over and over while the module streams
// lines and commands keep being queued. Closing inside a read or write would
// lose bytes, tear commands, or (with the probe holding each call open a
// little) be caught in the act.
TEST(LinkWorker, CloseAndReopenUnderTrafficKeepBothStreamsWhole) {
  PtyPair pty;
  std::mutex fromLinkLock;
  std::string fromLink;
  std::atomic<int> written {0}, delivered {0};
  std::atomic<bool> stopWriting {false}, stopPeer {false};
  constexpr int kAhead = 40;  // lines in flight; far below what a terminal buffers

  std::thread peer([&] {
    char line[16];
    while (!stopPeer.load()) {
      const std::string got = pty.Take();
      if (!got.empty()) {
        std::lock_guard<std::mutex> g(fromLinkLock);
        fromLink += got;
      }
      if (!stopWriting.load() && written.load() - delivered.load() < kAhead) {
        std::snprintf(line, sizeof line, "R%05d\r\n", written.load());
        ASSERT_TRUE(pty.Send(line));
        written.fetch_add(1);
      } else {
        ::usleep(500);
      }
    }
  });

  TCommThread link(nullptr);
  Inbox in;
  const long closes0 = probe::closesDuringIo.load(), io0 = probe::ioCalls.load();
  probe::widen = true;
  const int rates[] = {9600, 115200, 1382400, 3686400};
  ASSERT_TRUE(link.OpenPort(pty.path(), 115200, Dialect::Crlf));
  std::string queued;
  int next = 0;
  for (int cycle = 0; cycle < 150; ++cycle) {
    for (int j = 0; j <= cycle % 3; ++j) {
      char cmd[16];
      std::snprintf(cmd, sizeof cmd, "C%05d\r\n", next++);
      ASSERT_TRUE(Queue(link, cmd));
      queued += cmd;
    }
    in.Take(link);
    delivered = int(in.Replies().size());
    if (cycle % 5 == 0) {
      EXPECT_TRUE(link.SetBaudRate(rates[cycle % 4]));
    }
    // Vary where in the worker's cycle the close lands.
    if (cycle % 2) std::this_thread::sleep_for(std::chrono::milliseconds(cycle % 7));
    link.ClosePort();
    EXPECT_FALSE(Queue(link, "X"));
    ASSERT_TRUE(link.OpenPort(pty.path(), rates[cycle % 4], Dialect::Crlf));
  }
  stopWriting = true;
  const bool settled = in.Until(link, [&](const Inbox& i) {
    delivered = int(i.Replies().size());
    std::lock_guard<std::mutex> g(fromLinkLock);
    return fromLink.size() >= queued.size() && int(i.Replies().size()) >= written.load();
  }, 60s);
  probe::widen = false;
  link.ClosePort();
  stopPeer = true;
  peer.join();
  ASSERT_TRUE(settled);

  EXPECT_EQ(probe::closesDuringIo.load() - closes0, 0) << "the port was closed inside a read or write";
  EXPECT_GT(probe::ioCalls.load() - io0, 0) << "the probe did not see the port's calls";
  EXPECT_EQ(fromLink, queued) << "commands lost, doubled or torn";
  std::string stream;
  std::vector<std::string> lines;
  for (int i = 0; i < written.load(); ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "R%05d", i);
    lines.push_back(line);
    stream += lines.back() + "\r\n";
  }
  EXPECT_EQ(in.BlockBytes(), stream);
  EXPECT_EQ(in.Replies(), lines);
  in.ExpectRepliesAfterTheirBlocks(stream);
}

// The worker sleeps until the module sends or the GUI thread queues: an
// open port with nothing on it costs no wake-ups at all.
TEST(LinkWorker, AnIdleOpenPortCostsNoWakeups) {
  for (const Dialect dialect : {Dialect::Crlf, Dialect::Bare}) {
    SCOPED_TRACE(dialect == Dialect::Crlf ? "CRLF" : "bare");
    PtyPair pty;
    TCommThread link(nullptr);
    Inbox in;
    ASSERT_TRUE(link.OpenPort(pty.path(), 9600, dialect));
    ASSERT_TRUE(pty.Send("+NAME:a\r\n"));
    ASSERT_TRUE(in.Until(link, [](const Inbox& i) { return i.BlockBytes() == "+NAME:a\r\n"; }));
    // Past the pause that follows a read (100 ms at the longest), however
    // late the worker gets to run: the count stops moving (a polling worker
    // never gets here).
    std::uint64_t before = link.Wakeups();
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(150ms);
      if (link.Wakeups() == before) break;
      before = link.Wakeups();
    }

    std::this_thread::sleep_for(500ms);  // a 10 ms poll would wake 50 times in this
    EXPECT_EQ(link.Wakeups(), before) << "the worker woke with nothing to do";

    // ... and the counter does count: bytes either way wake it.
    ASSERT_TRUE(Queue(link, "AT\r\n"));
    EXPECT_EQ(pty.Receive(4), "AT\r\n");
    ASSERT_TRUE(pty.Send("OK\r\n"));
    ASSERT_TRUE(in.Until(link, [](const Inbox& i) { return i.BlockBytes() == "+NAME:a\r\nOK\r\n"; }));
    EXPECT_GT(link.Wakeups(), before);
    link.ClosePort();
  }
}

// The GUI thread as the window runs it: it takes what is queued only when
// the worker tells it to.
struct ToldInbox : Inbox {
  std::atomic<int> told{0};
  std::atomic<bool> due{false};
  std::function<void()> Notifier() {
    return [this] {
      ++told;
      due = true;
    };
  }
  template <typename Pred>
  bool UntilTold(TCommThread& link, Pred done, std::chrono::milliseconds limit = 20s) {
    return WaitFor([&] {
      if (due.exchange(false)) Take(link);
      return done(*this);
    }, limit);
  }
  long Blocks() const {
    long n = 0;
    for (const auto& d : items) n += d.kind == Delivery::Kind::Block;
    return n;
  }
};

// Traffic with no command answered lately costs few wake-ups: small blocks
// of whole lines are read at the long pause, and the window is told at most
// that often however fast big blocks come. An answer's later lines are
// still read, and told of, as they come.
TEST(LinkWorker, SteadyTrafficWakesLittleButAnswersAtOnce) {
  PtyPair pty;
  ToldInbox in;
  TCommThread link(in.Notifier());
  ASSERT_TRUE(link.OpenPort(pty.path(), 115200, Dialect::Crlf));

  struct Stream {
    const char* name;
    int linesPerSend;  // 8-byte lines, one send every 10 ms
    long perMs;        // at most one hand-over (or read) in this many ms
  };
  for (const Stream st : {Stream{"small blocks", 1, TCommThread::kSteadyReadPauseMs},
                          Stream{"big blocks", 300, TCommThread::kSteadyHandOverMs}}) {
    SCOPED_TRACE(st.name);
    in.items.clear();
    const int toldBefore = in.told;
    std::string stream;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 60; ++i) {
      std::string chunk;
      for (int k = 0; k < st.linesPerSend; ++k) {
        char line[16];
        std::snprintf(line, sizeof line, "S%05d\r\n", (i * st.linesPerSend + k) % 100000);
        chunk += line;
      }
      stream += chunk;
      ASSERT_TRUE(pty.Send(chunk));
      std::this_thread::sleep_for(10ms);
      if (in.due.exchange(false)) in.Take(link);
    }
    ASSERT_TRUE(in.UntilTold(link, [&](const Inbox& i) { return i.BlockBytes() == stream; }));
    const long spanMs = MsSince(start);
    const long told = in.told - toldBefore;
    // Give or take the first and the last; a worker telling of every read
    // of the big blocks, or reading the small ones as they come (every
    // 10 ms), goes past.
    EXPECT_LE(told, spanMs / st.perMs + 3) << told << " hand-overs in " << spanMs << " ms";
    if (st.linesPerSend == 1) {
      EXPECT_LE(in.Blocks(), spanMs / TCommThread::kSteadyReadPauseMs + 3) << "reads in " << spanMs << " ms";
    }
    EXPECT_EQ(in.Replies().size(), std::size_t(60 * st.linesPerSend));
    in.ExpectRepliesAfterTheirBlocks(stream);
    std::this_thread::sleep_for(1200ms);  // past the answer window, for the next stream
  }

  in.items.clear();  // a short list to search on every look, however slow the build
  // Within a second of a command, a second line 10 ms behind the first is
  // read and told of at once, not after the long pause or the held-back
  // hand-over. The quickest of three tries, so that one late turn of a busy
  // machine does not decide.
  long quickest = 1000000;
  for (int attempt = 0; attempt < 3; ++attempt) {
    ASSERT_TRUE(Queue(link, "AT+NAME?\r\n"));
    ASSERT_EQ(pty.Receive(10), "AT+NAME?\r\n");
    const std::size_t before = in.Replies().size();
    ASSERT_TRUE(pty.Send("+NAME:x\r\n"));
    ASSERT_TRUE(in.UntilTold(link, [&](const Inbox& i) { return i.Replies().size() == before + 1; }));
    std::this_thread::sleep_for(10ms);
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(pty.Send("OK\r\n"));
    ASSERT_TRUE(in.UntilTold(link, [&](const Inbox& i) { return i.Replies().size() == before + 2; }, 5s));
    quickest = std::min(quickest, MsSince(sent));
  }
  EXPECT_LT(quickest, 25) << "the answer's last line waited";
  link.ClosePort();
}

// The module's end of the line closes (a USB cable pulled): the worker hands
// over what it read before, then the loss, once, and parks; the dead port
// costs no CPU, takes no more bytes, and closes at once. Idle, and with a
// write stuck on a line nobody reads, in both dialects.
TEST(LinkWorker, UnplugIsReportedOnceAndParksTheWorker) {
  struct Case {
    const char* name;
    Dialect dialect;
    std::string answer;  // arrives before the unplug, read and handed over
    int stuckWrite;      // bytes queued that the module never reads
  };
  const std::vector<Case> cases = {
      {"crlf, idle line", Dialect::Crlf, "+NAME:x\r\n", 0},
      {"crlf, write stuck on a full line", Dialect::Crlf, "+NAME:x\r\n", 60000},
      {"bare, idle line", Dialect::Bare, "OK9600", 0},
      {"bare, write stuck on a full line", Dialect::Bare, "OK9600", 60000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyPair pty;
    TCommThread link(nullptr);
    Inbox in;
    ASSERT_TRUE(link.OpenPort(pty.path(), 9600, c.dialect));
    ASSERT_TRUE(pty.Send(c.answer));
    ASSERT_TRUE(in.Until(link, [](const Inbox& i) { return !i.Replies().empty(); }));
    if (c.stuckWrite) {
      ASSERT_TRUE(Queue(link, std::string(std::size_t(c.stuckWrite), 'w')));
      ASSERT_TRUE(WaitFor([&] { return link.PendingTransmit() == 0; }));  // taken: the worker is writing
    }
    const std::size_t seen = in.items.size();
    const auto unplugged = std::chrono::steady_clock::now();
    pty.Unplug();
    ASSERT_TRUE(in.Until(link, [&](const Inbox& i) { return i.items.size() > seen; }, 5s));
    // Well below the write stall limit: a write on a vanished device gives
    // up at once, not after waiting it out.
    EXPECT_LT(MsSince(unplugged), 1000) << "the loss was not seen at once";
    ASSERT_EQ(in.items.size(), seen + 1);
    EXPECT_EQ(in.items.back().kind, Delivery::Kind::PortGone);
    EXPECT_TRUE(in.items.back().loss);
    EXPECT_TRUE(link.PortGone());
    EXPECT_FALSE(Queue(link, "AT\r\n")) << "bytes taken for a device that is gone";

    const std::uint64_t woken = link.Wakeups();
    const double cpu0 = tw::test::OtherThreadsCpuSeconds();
    std::this_thread::sleep_for(1s);  // the window over which CPU time is measured
    const double cpu = tw::test::OtherThreadsCpuSeconds() - cpu0;
    EXPECT_LT(cpu, 0.1) << "a worker spinning on the dead port burns a whole core";
    EXPECT_EQ(link.Wakeups(), woken) << "the parked worker woke";
    in.Take(link);
    EXPECT_EQ(in.items.size(), seen + 1) << "more than one word of the loss";

    auto closing = std::async(std::launch::async, [&] { link.ClosePort(); });
    EXPECT_EQ(closing.wait_for(1s), std::future_status::ready) << "ClosePort hangs on an unplugged port";
    closing.get();
    EXPECT_FALSE(link.PortOpen());
    EXPECT_FALSE(link.PortGone());
  }
}

// What the worker waits on must end for the GUI thread whatever the line
// does: under a stream that never rests (which a bare answer reads until it
// goes quiet), a queued command goes out and ClosePort returns at once.
TEST(LinkWorker, AStreamThatNeverRestsHoldsNeitherACommandNorAClose) {
  for (const Dialect dialect : {Dialect::Bare, Dialect::Crlf}) {
    SCOPED_TRACE(dialect == Dialect::Bare ? "bare" : "crlf");
    PtyPair pty;
    TCommThread link(nullptr);
    std::atomic<bool> streaming {true};
    // A piece every 5 ms: the line is never quiet for the 60 ms and more a
    // bare answer waits for.
    std::thread module([&] {
      while (streaming) {
        if (!pty.Send("0123456789abcdef", 1s)) break;
        std::this_thread::sleep_for(5ms);
      }
    });
    long quickestCommand = 1000000, quickestClose = 1000000;
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(link.OpenPort(pty.path(), 9600, dialect));
      std::this_thread::sleep_for(150ms);  // well inside one answer
      pty.Take();
      const auto queued = std::chrono::steady_clock::now();
      ASSERT_TRUE(Queue(link, "AT\r\n"));
      std::string got;
      ASSERT_TRUE(WaitFor([&] { return (got += pty.Take()).find("AT\r\n") != std::string::npos; }, 5s));
      quickestCommand = std::min(quickestCommand, MsSince(queued));
      std::this_thread::sleep_for(150ms);
      const auto closing = std::chrono::steady_clock::now();
      link.ClosePort();
      quickestClose = std::min(quickestClose, MsSince(closing));
    }
    streaming = false;
    module.join();
    // The quickest of three, so a busy machine does not decide it.
    EXPECT_LT(quickestCommand, 100) << "the command waited for the stream to rest";
    EXPECT_LT(quickestClose, 100) << "ClosePort waited for the stream to rest";
  }
}

}  // namespace
}  // namespace tw::link
