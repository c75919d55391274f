// The worker on a scripted port: what a pseudo-terminal cannot be made to do
// (a read that takes only part of what waits, or fails; a write cut short; a
// driver that holds another rate than the one asked for), and hand-overs
// timed exactly, with no line discipline in between.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "link/comm_thread.h"
#include "pty_pair.h"
#include "scripted_port.h"
#include "thread_cpu.h"

namespace tw::link {
namespace {

using namespace std::chrono_literals;
using tw::test::PortOn;
using tw::test::ScriptedLine;
using tw::test::WaitFor;

constexpr const char* kPort = "/dev/ttyScripted0";

std::string Bytes(const Delivery& d) {
  return std::string(reinterpret_cast<const char*>(d.bytes.data()), std::size_t(d.length));
}

bool Queue(TCommThread& link, const std::string& s) {
  return link.QueueBytes(reinterpret_cast<const std::uint8_t*>(s.data()), int(s.size()));
}

struct Taken {
  std::vector<std::string> blocks, replies;
  std::vector<platform::PortLoss> losses;
  // Every item in the order handed over: "B:" block, "R:" reply, "GONE".
  std::vector<std::string> order;
};

Taken Take(TCommThread& link) {
  Taken t;
  link.Deliver([&](const Delivery& d) {
    switch (d.kind) {
      case Delivery::Kind::Block:
        t.blocks.push_back(Bytes(d));
        t.order.push_back("B:" + Bytes(d));
        break;
      case Delivery::Kind::Reply:
        t.replies.push_back(Bytes(d));
        t.order.push_back("R:" + Bytes(d));
        break;
      case Delivery::Kind::PortGone:
        t.losses.push_back(d.loss);
        t.order.push_back("GONE");
        break;
    }
  });
  return t;
}

TEST(ScriptedWorker, RepliesAreQueuedInOrderWithOneNotificationPerBatch) {
  ScriptedLine line;
  std::atomic<int> notified {0};
  TCommThread link([&] { ++notified; }, PortOn(line));
  ASSERT_TRUE(link.OpenPort(kPort, 9600, Dialect::Crlf));
  line.Send("A1\r\nB2\r\n");
  ASSERT_TRUE(line.Settled());
  line.Send("C3\r\n");
  ASSERT_TRUE(line.Settled());
  EXPECT_EQ(notified, 1) << "the GUI has not drained yet: one wake-up covers the lot";
  EXPECT_EQ(Take(link).replies, (std::vector<std::string> {"A1", "B2", "C3"}));
  EXPECT_TRUE(Take(link).replies.empty());
  // The next batch, once the GUI has drained, gets its own wake-up; past the
  // interval under which steady traffic is told of less often.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  line.Send("D4\r\n");
  ASSERT_TRUE(line.Settled());
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(Take(link).replies, (std::vector<std::string> {"D4"}));
}

// Reads that take only part of what waits, or fail and take nothing, cut
// the stream where no terminal would: each block is what one read took, in
// order, and the replies are the stream's lines, whole, each handed over
// only once its line end is in.
TEST(ScriptedWorker, ShortAndFailedReadsLoseNothingAndFrameAlike) {
  const std::string stream = "+NAME:abc\r\nOK\r\n\r\n+PIN:1234\r\nOK\r\n";
  const std::vector<std::string> lines = {"+NAME:abc", "OK", "+PIN:1234", "OK"};
  struct Case {
    const char* name;
    std::deque<int> reads;  // what each read may take; 0: it fails
  };
  const std::vector<Case> cases = {
      {"whole", {}},
      {"a line end split", {10, 1, 5}},
      {"byte by byte", std::deque<int>(stream.size(), 1)},
      {"failed reads between", {0, 4, 0, 0, 9, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedLine line;
    TCommThread link(nullptr, PortOn(line));
    line.LimitReads(c.reads);
    ASSERT_TRUE(link.OpenPort(kPort, 115200, Dialect::Crlf));
    std::vector<std::string> blocks, replies;
    std::string delivered;  // the blocks so far, to find each reply in
    line.Send(stream);
    ASSERT_TRUE(WaitFor([&] {
      link.Deliver([&](const Delivery& d) {
        if (d.kind == Delivery::Kind::Block) {
          blocks.push_back(Bytes(d));
          delivered += Bytes(d);
          return;
        }
        replies.push_back(Bytes(d));
        EXPECT_NE(delivered.find(Bytes(d) + "\r\n"), std::string::npos)
            << "reply handed over before the block that ends it: " << Bytes(d);
      });
      return delivered.size() >= stream.size() && replies.size() >= lines.size();
    }));
    EXPECT_EQ(delivered, stream);
    EXPECT_EQ(replies, lines);
    std::size_t piece = 0;
    for (const int limit : c.reads) {
      if (limit == 0) continue;
      ASSERT_LT(piece, blocks.size());
      EXPECT_EQ(blocks[piece++].size(), std::size_t(limit)) << "block " << piece - 1;
    }
    link.ClosePort();
  }
}

// A write the device takes only in part (it went away or stalled for the
// whole limit) cannot be finished: its rest is not written again, glued in
// front of the next command, and the worker goes on reading.
TEST(ScriptedWorker, AWriteCutShortTearsOnlyItsOwnCommand) {
  ScriptedLine line;
  TCommThread link(nullptr, PortOn(line));
  ASSERT_TRUE(link.OpenPort(kPort, 9600, Dialect::Crlf));
  line.CutNextWrite(3);
  ASSERT_TRUE(Queue(link, "AT+NAME?\r\n"));
  EXPECT_EQ(line.ReceiveWritten(3), "AT+");
  ASSERT_TRUE(WaitFor([&] { return link.PendingTransmit() == 0; }));
  ASSERT_TRUE(Queue(link, "AT+PIN?\r\n"));
  EXPECT_EQ(line.ReceiveWritten(9), "AT+PIN?\r\n");
  line.Send("+PIN:1234\r\n");
  ASSERT_TRUE(line.Settled());
  EXPECT_EQ(Take(link).replies, (std::vector<std::string> {"+PIN:1234"}));
  EXPECT_EQ(line.TakeWritten(), "") << "nothing more went out";
}

// A device that goes away between two reads of one line: what was read is
// handed over, the worker then sleeps on the hang-up instead of spinning,
// and ClosePort returns at once.
TEST(ScriptedWorker, AnUnplugBetweenTwoReadsKeepsWhatCameAndSleeps) {
  ScriptedLine line;
  TCommThread link(nullptr, PortOn(line));
  line.LimitReads({6});
  line.UnplugAfterReads(1);
  ASSERT_TRUE(link.OpenPort(kPort, 9600, Dialect::Crlf));
  line.Send("+NAME:abc\r\n");
  std::vector<std::string> blocks;
  ASSERT_TRUE(WaitFor([&] {
    for (std::string& b : Take(link).blocks) blocks.push_back(std::move(b));
    return !blocks.empty();
  }));
  EXPECT_EQ(blocks, (std::vector<std::string> {"+NAME:"}));
  const std::uint64_t before = link.Wakeups();
  std::this_thread::sleep_for(500ms);
  // The hang-up is looked at again once a second; a spinning worker would
  // count thousands.
  EXPECT_LE(link.Wakeups() - before, 3u);
  EXPECT_TRUE(Take(link).replies.empty()) << "half a line is no reply";
  const auto t0 = std::chrono::steady_clock::now();
  link.ClosePort();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 500ms) << "ClosePort waited out a pause";
}

using Sign = platform::PortLoss::Sign;

// Every way a device is found gone, in both dialects: what was read before
// is handed over first (a bare answer under way included), then the loss,
// once, with how it was seen; the worker then parks (no wake-up, no CPU),
// refuses bytes, and closes at once.
TEST(ScriptedWorker, EveryWayOfGoingIsReportedAfterWhatCameAndParks) {
  struct Way {
    const char* name;
    platform::PortLoss loss;  // kHungUp: unplugged with a hang-up; the rest quietly
    bool byWrite;             // found only when a command goes out
  };
  const std::vector<Way> ways = {
      {"hang-up", {Sign::kHungUp, 0}, false},
      {"end of file", {Sign::kEndOfFile, 0}, false},
      {"read fails with EIO", {Sign::kReadFailed, EIO}, false},
      {"write fails with EIO", {Sign::kWriteFailed, EIO}, true},
      {"write fails with ENXIO", {Sign::kWriteFailed, ENXIO}, true},
      {"write fails with ENODEV", {Sign::kWriteFailed, ENODEV}, true},
  };
  struct Talk {
    Dialect dialect;
    const char* answer;
    std::vector<std::string> order;  // handed over before the loss
  };
  const std::vector<Talk> talks = {
      {Dialect::Crlf, "+NAME:abc\r\n+PIN:1", {"B:+NAME:abc\r\n+PIN:1", "R:+NAME:abc"}},
      {Dialect::Bare, "OK9600", {"B:OK9600", "R:OK9600"}},
  };
  for (const Talk& talk : talks) {
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(talk.dialect == Dialect::Bare ? "bare, " : "crlf, ") + way.name);
      ScriptedLine line;
      std::atomic<int> notified {0};
      TCommThread link([&] { ++notified; }, PortOn(line));
      ASSERT_TRUE(link.OpenPort(kPort, 9600, talk.dialect));
      line.Send(talk.answer);
      ASSERT_TRUE(line.Settled());
      // A bare answer is still open here: the line has not gone quiet.
      if (way.loss.sign == Sign::kHungUp) {
        line.Unplug();
      } else {
        line.LoseQuietly(way.loss);
      }
      if (way.byWrite) {
        ASSERT_TRUE(Queue(link, "AT\r\n"));
      }
      Taken all;
      ASSERT_TRUE(WaitFor([&] {
        Taken t = Take(link);
        all.order.insert(all.order.end(), t.order.begin(), t.order.end());
        all.losses.insert(all.losses.end(), t.losses.begin(), t.losses.end());
        return !all.losses.empty();
      }, 5s));
      std::vector<std::string> expected = talk.order;
      expected.push_back("GONE");
      EXPECT_EQ(all.order, expected);
      ASSERT_EQ(all.losses.size(), 1u);
      EXPECT_EQ(all.losses[0].sign, way.loss.sign);
      EXPECT_EQ(all.losses[0].error, way.loss.error);
      EXPECT_GT(notified, 0) << "the GUI thread was not told";
      EXPECT_TRUE(link.PortGone());
      EXPECT_FALSE(Queue(link, "AT+PIN?\r\n")) << "bytes taken for a device that is gone";

      const int waits = line.Waits();
      const std::uint64_t woken = link.Wakeups();
      const double cpu0 = tw::test::OtherThreadsCpuSeconds();
      std::this_thread::sleep_for(300ms);
      EXPECT_LT(tw::test::OtherThreadsCpuSeconds() - cpu0, 0.05) << "the worker spins on the dead port";
      EXPECT_EQ(line.Waits(), waits) << "the worker still looks at the dead port";
      EXPECT_EQ(link.Wakeups(), woken);
      EXPECT_TRUE(Take(link).order.empty()) << "more than one word of the loss";
      EXPECT_EQ(line.TakeWritten(), "") << "something was written to the dead port";

      const auto t0 = std::chrono::steady_clock::now();
      link.ClosePort();
      EXPECT_LT(std::chrono::steady_clock::now() - t0, 200ms);
      EXPECT_FALSE(link.PortGone());
    }
  }
}

// A loss the GUI thread has not taken yet belongs to the port it was about:
// once the port is closed (and perhaps opened again on a device that is
// back), it must not close the port that is open now.
TEST(ScriptedWorker, ALossNotYetTakenGoesWithThePortClosed) {
  ScriptedLine gone;
  TCommThread link(nullptr, PortOn(gone));
  ASSERT_TRUE(link.OpenPort(kPort, 9600, Dialect::Crlf));
  gone.Unplug();
  ASSERT_TRUE(WaitFor([&] { return link.PortGone(); }, 5s));
  link.ClosePort();
  const Taken t = Take(link);
  EXPECT_TRUE(t.losses.empty());
}

// A port that wakes its waiter for bytes it then does not give (a driver's
// spurious wake-up) must not make either dialect's worker spin: each empty
// read is followed by a pause.
TEST(ScriptedWorker, AReadableButEmptyPortIsNotPolledInALoop) {
  for (const Dialect dialect : {Dialect::Crlf, Dialect::Bare}) {
    SCOPED_TRACE(dialect == Dialect::Bare ? "bare" : "crlf");
    ScriptedLine line;
    TCommThread link(nullptr, PortOn(line));
    ASSERT_TRUE(link.OpenPort(kPort, 9600, dialect));
    line.ReadableButEmpty();
    std::this_thread::sleep_for(100ms);
    const int waits = line.Waits();
    const double cpu0 = tw::test::OtherThreadsCpuSeconds();
    std::this_thread::sleep_for(1s);
    // The pauses allow some 40 waits a second (CRLF) or 20 (bare); a loop
    // without them makes hundreds of thousands.
    EXPECT_LT(line.Waits() - waits, 200);
    EXPECT_LT(tw::test::OtherThreadsCpuSeconds() - cpu0, 0.2);
    EXPECT_FALSE(link.PortGone()) << "an empty read is no loss";
    link.ClosePort();
  }
}

// A rate the driver does not hold fails the open, with the reason, and
// leaves no port open behind; on an open port it fails the rate change, and
// the port stays open and working.
TEST(ScriptedWorker, ARateTheDriverDoesNotHoldIsReported) {
  ScriptedLine line;
  TCommThread link(nullptr, PortOn(line));
  line.HoldRate(9600);
  EXPECT_FALSE(link.OpenPort(kPort, 3686400, Dialect::Crlf));
  EXPECT_EQ(link.LastOpenFailure().cause, platform::OpenFailure::Cause::kRateNotHeld);
  EXPECT_EQ(link.LastOpenFailure().error, EINVAL);
  EXPECT_EQ(link.LastOpenFailure().rateAsked, 3686400);
  EXPECT_EQ(link.LastOpenFailure().rateHeld, 9600);
  EXPECT_FALSE(link.PortOpen());
  EXPECT_FALSE(Queue(link, "AT\r\n")) << "the port was closed again";

  line.HoldRate(0);
  ASSERT_TRUE(link.OpenPort(kPort, 115200, Dialect::Crlf)) << "nothing of the failed open stays behind";
  EXPECT_EQ(link.LastOpenFailure().cause, platform::OpenFailure::Cause::kNone);
  line.HoldRate(9600);
  EXPECT_FALSE(link.SetBaudRate(3686400));
  EXPECT_EQ(link.LastOpenFailure().cause, platform::OpenFailure::Cause::kRateNotHeld);
  EXPECT_TRUE(link.PortOpen());
  ASSERT_TRUE(Queue(link, "AT\r\n"));
  EXPECT_EQ(line.ReceiveWritten(4), "AT\r\n");
  line.HoldRate(0);
  EXPECT_TRUE(link.SetBaudRate(115200));
  EXPECT_EQ(line.Rate(), 115200);
  link.ClosePort();
}

}  // namespace
}  // namespace tw::link
