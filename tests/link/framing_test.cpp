// Framing and the byte-string helpers, driven directly on a parked worker.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/comm_thread.h"

namespace tw::link {
namespace {

using namespace std::string_literals;

std::string Bytes(const Delivery& d) {
  return std::string(reinterpret_cast<const char*>(d.bytes.data()), std::size_t(d.length));
}

// The parser and the log read past the end: zeros up to at least 100 bytes
// from the start, and at least one.
void ExpectPadded(const Delivery& d) {
  ASSERT_GE(d.bytes.size(), std::size_t(d.length) + 1);
  ASSERT_GE(d.bytes.size(), std::size_t(TCommThread::kReplyLineSize));
  for (std::size_t i = std::size_t(d.length); i < d.bytes.size(); ++i)
    ASSERT_EQ(d.bytes[i], 0) << "padding byte " << i << " of a " << d.length << "-byte item";
}

// Unframed bytes start at 0 and everything behind them is zero.
void ExpectAccumulation(const TCommThread& link, const std::string& rest) {
  ASSERT_EQ(link.Count(), int(rest.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(link.Accumulated()), rest.size()), rest);
  for (int i = link.Count(); i < TCommThread::kAccumulationSize; ++i)
    ASSERT_EQ(link.Accumulated()[i], 0) << "stale byte at " << i;
}

void Append(TCommThread& link, const std::string& s) {
  link.AppendReceived(reinterpret_cast<const std::uint8_t*>(s.data()), int(s.size()));
}

std::vector<std::string> TakeReplies(TCommThread& link) {
  std::vector<std::string> out;
  link.Deliver([&](const Delivery& d) {
    EXPECT_EQ(d.kind, Delivery::Kind::Reply);
    ExpectPadded(d);
    out.push_back(Bytes(d));
  });
  return out;
}

struct Step {
  std::string input;                 // bytes of one poll
  std::vector<std::string> replies;  // delivered by framing after it
};

struct FramingCase {
  const char* name;
  Dialect dialect;
  std::vector<Step> steps;
  std::string rest;                          // left unframed at the end
  std::optional<Dialect> switchOnFirstReply = {};  // a model change mid-framing
};

const std::vector<FramingCase>& FramingCases() {
  static const std::vector<FramingCase> cases = {
      {"crlf: one line", Dialect::Crlf, {{"OK\r\n", {"OK"}}}, ""},
      {"crlf: line end alone is under four bytes", Dialect::Crlf, {{"\r\n", {}}}, "\r\n"},
      {"crlf: three bytes wait", Dialect::Crlf, {{"OK\r", {}}, {"\n", {"OK"}}}, ""},
      {"crlf: leading line ends dropped", Dialect::Crlf, {{"\r\n+NAME:abc\r\n", {"+NAME:abc"}}}, ""},
      {"crlf: leading line ends dropped one at a time, down to three bytes", Dialect::Crlf,
       {{"\n\r\r\nAB", {}}}, "\nAB"},
      {"crlf: line split over two polls", Dialect::Crlf,
       {{"+VERSION:1.", {}}, {"2.0\r\nOK", {"+VERSION:1.2.0"}}}, "OK"},
      {"crlf: several lines, short tail waits", Dialect::Crlf,
       {{"A1\r\nB2\r\n\r\nC3\r\nE\r\n", {"A1", "B2", "C3"}}}, "E\r\n"},
      {"crlf: 500 bytes without line end wait", Dialect::Crlf, {{std::string(500, 'x'), {}}},
       std::string(500, 'x')},
      {"crlf: 501 bytes without line end are dropped", Dialect::Crlf,
       {{std::string(300, 'x'), {}}, {std::string(201, 'y'), {}}, {"OK\r\n", {"OK"}}}, ""},
      {"crlf: 150-byte line whole", Dialect::Crlf,
       {{std::string(150, 'N') + "\r\n", {std::string(150, 'N')}}}, ""},
      {"crlf: 99-byte line", Dialect::Crlf, {{std::string(99, 'n') + "\r\n", {std::string(99, 'n')}}}, ""},
      {"crlf: 600-byte line with its line end is no noise", Dialect::Crlf,
       {{std::string(600, 'L') + "\r\n", {std::string(600, 'L')}}}, ""},
      {"crlf: zero byte inside a line", Dialect::Crlf, {{"A\0B\r\n"s, {"A\0B"s}}}, ""},
      {"bare: OK9600 whole", Dialect::Bare, {{"OK9600", {"OK9600"}}}, ""},
      {"bare: OK waits for more", Dialect::Bare, {{"OK", {}}, {"+PIN", {"OK+PIN"}}}, ""},
      {"bare: line end kept", Dialect::Bare, {{"OK\r\n", {"OK\r\n"}}}, ""},
      {"bare: zero byte inside", Dialect::Bare, {{"AB\0CD"s, {"AB\0CD"s}}}, ""},
      {"crlf switched to bare after the first reply", Dialect::Crlf, {{"AB\r\nCDEF", {"AB", "CDEF"}}}, "",
       Dialect::Bare},
      {"bare switched to crlf: the next poll frames by lines", Dialect::Bare,
       {{"OK+NAME", {"OK+NAME"}}, {"x\r\nyz\r\n", {"x", "yz"}}}, "", Dialect::Crlf},
  };
  return cases;
}

TEST(Framing, DialectCases) {
  for (const auto& c : FramingCases()) {
    SCOPED_TRACE(c.name);
    TCommThread* self = nullptr;
    bool switched = false;
    // The notifier runs on the framing thread when the queue turns non-empty:
    // here, right after the first reply and before the next repetition.
    TCommThread link([&] {
      if (c.switchOnFirstReply && !switched) {
        self->SetDialect(*c.switchOnFirstReply);
        switched = true;
      }
    });
    self = &link;
    link.SetDialect(c.dialect);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      Append(link, c.steps[i].input);
      link.FrameReplies();
      EXPECT_EQ(TakeReplies(link), c.steps[i].replies);
    }
    ExpectAccumulation(link, c.rest);
  }
}

TEST(Framing, AppendStopsAt9999Bytes) {
  struct Case {
    int first, second;
  };
  for (const Case c : {Case {12000, 0}, Case {9990, 20}, Case {9999, 5}}) {
    SCOPED_TRACE(std::to_string(c.first) + " + " + std::to_string(c.second));
    TCommThread link(nullptr);
    Append(link, std::string(std::size_t(c.first), 'a'));
    Append(link, std::string(std::size_t(c.second), 'b'));
    const int as = std::min(c.first, 9999);
    const int bs = std::min(c.second, 9999 - as);
    ExpectAccumulation(link, std::string(std::size_t(as), 'a') + std::string(std::size_t(bs), 'b'));
  }
}

TEST(Framing, DropReceived) {
  struct Case {
    int drop;
    std::string rest;
  };
  for (const auto& c : std::vector<Case> {{0, "ABCDEFGH"}, {3, "DEFGH"}, {7, "H"}, {8, ""}, {20, ""}}) {
    SCOPED_TRACE(c.drop);
    TCommThread link(nullptr);
    Append(link, "ABCDEFGH");
    link.DropReceived(c.drop);
    ExpectAccumulation(link, c.rest);
  }
}

TEST(Framing, RepliesAreQueuedInOrderWithOneNotificationPerBatch) {
  int notified = 0;
  TCommThread link([&] { ++notified; });
  Append(link, "A1\r\nB2\r\n");
  link.FrameReplies();
  Append(link, "C3\r\n");
  link.FrameReplies();
  EXPECT_EQ(notified, 1) << "the GUI has not drained yet: one wake-up covers the lot";
  EXPECT_EQ(TakeReplies(link), (std::vector<std::string> {"A1", "B2", "C3"}));
  EXPECT_TRUE(TakeReplies(link).empty());
  // The next batch, once the GUI has drained, gets its own wake-up; past the
  // interval under which steady traffic is told of less often.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  Append(link, "D4\r\n");
  link.FrameReplies();
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(TakeReplies(link), (std::vector<std::string> {"D4"}));
}

TEST(ByteStrings, FindText) {
  struct Case {
    std::string block;
    int length;
    const char* text;
    int expected;
  };
  const std::vector<Case> cases = {
      {"xx\r\nyy", 6, "\r\n", 2},
      {"abcabc", 6, "bc", 1},             // the first of two
      {"\r\r\n", 3, "\r\n", 1},           // a false start right before the match
      {"aaab", 4, "aab", 1},
      {"a\0\r\n"s, 4, "\r\n", 2},         // zero bytes are searched like any other
      {"abc\r\n", 4, "\r\n", -1},         // only the first `length` bytes count
      {"abc", 3, "abd", -1},
      {"ab", 2, "abc", -1},               // text longer than the block
      {"abc", 3, "", 0},
      {"", 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block + " / " + c.text);
    EXPECT_EQ(FindText(reinterpret_cast<const std::uint8_t*>(c.block.data()), c.text, c.length), c.expected);
  }
}

TEST(ByteStrings, StartsWith) {
  struct Case {
    std::string data;
    const char* prefix;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"+NAME:abc", "+NAME:", true},
      {"+NAM", "+NAME:", false},  // shorter reply: its zero padding differs from the prefix
      {"+NAME:", "+NAME:", true},
      {"OK", "", true},
      {"ok", "OK", false},
      {"AB\0CD"s, "AB", true},
      {"+PIN:1234", "+PIN:1235", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data + " / " + c.prefix);
    std::vector<std::uint8_t> padded(TCommThread::kReplyLineSize, 0);  // as a delivered reply
    std::memcpy(padded.data(), c.data.data(), c.data.size());
    EXPECT_EQ(StartsWith(padded.data(), c.prefix), c.expected);
  }
}

}  // namespace
}  // namespace tw::link
