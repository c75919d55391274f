// Framing and the byte-string helpers, driven directly on a framer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/reply_framer.h"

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
  ASSERT_GE(d.bytes.size(), std::size_t(ReplyFramer::kReplyLineSize));
  for (std::size_t i = std::size_t(d.length); i < d.bytes.size(); ++i)
    ASSERT_EQ(d.bytes[i], 0) << "padding byte " << i << " of a " << d.length << "-byte item";
}

// Unframed bytes start at 0 and everything behind them is zero.
void ExpectAccumulation(const ReplyFramer& framer, const std::string& rest) {
  ASSERT_EQ(framer.Count(), int(rest.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(framer.Unframed()), rest.size()), rest);
  for (int i = framer.Count(); i < ReplyFramer::kAccumulationSize; ++i)
    ASSERT_EQ(framer.Unframed()[i], 0) << "stale byte at " << i;
}

void Append(ReplyFramer& framer, const std::string& s) {
  framer.Append(reinterpret_cast<const std::uint8_t*>(s.data()), int(s.size()));
}

// Every item a framing step hands over is a padded reply; `onReply` runs
// after each, as the worker's sink does.
using FramingStep = void (ReplyFramer::*)(const ReplyFramer::Sink&);
std::vector<std::string> Frame(ReplyFramer& framer, FramingStep step = &ReplyFramer::TakeReplies,
                               const std::function<void()>& onReply = {}) {
  std::vector<std::string> out;
  (framer.*step)([&](Delivery&& d) {
    EXPECT_EQ(d.kind, Delivery::Kind::Reply);
    ExpectPadded(d);
    out.push_back(Bytes(d));
    if (onReply) onReply();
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
    ReplyFramer framer;
    bool switched = false;
    // The GUI thread's model change lands right after the first reply, while
    // the rest of the same poll is still to be framed.
    auto onReply = [&] {
      if (c.switchOnFirstReply && !switched) {
        framer.SetDialect(*c.switchOnFirstReply);
        switched = true;
      }
    };
    framer.SetDialect(c.dialect);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      Append(framer, c.steps[i].input);
      EXPECT_EQ(Frame(framer, &ReplyFramer::TakeReplies, onReply), c.steps[i].replies);
    }
    ExpectAccumulation(framer, c.rest);
  }
}

// However the module's CRLF lines are cut into reads, the same replies come
// out and the same bytes stay: a line end split between two reads, a reply
// framed before the rest arrives. (A line past the noise limit, or a bare
// answer, is what each read made of it: the dialect cases pin those down.)
TEST(Framing, EveryCutOfAStreamFramesAlike) {
  struct Case {
    const char* name;
    std::string stream;
  };
  const std::vector<Case> cases = {
      {"lines and empty lines", "\r\n+NAME:abc\r\nOK\r\n\r\n+PIN:1234\r\nOK\r\nE\r\n"},
      {"a 480-byte line between two short ones", "A1\r\n" + std::string(480, 'z') + "\r\nB2\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReplyFramer whole;
    Append(whole, c.stream);
    const std::vector<std::string> expected = Frame(whole);
    ASSERT_FALSE(expected.empty());
    const std::string rest(reinterpret_cast<const char*>(whole.Unframed()), std::size_t(whole.Count()));
    for (std::size_t a = 0; a <= c.stream.size(); ++a) {
      for (std::size_t b = a; b <= c.stream.size(); b += 7) {
        SCOPED_TRACE("cut at " + std::to_string(a) + " and " + std::to_string(b));
        ReplyFramer cut;
        std::vector<std::string> got;
        for (const std::string& piece : {c.stream.substr(0, a), c.stream.substr(a, b - a), c.stream.substr(b)}) {
          Append(cut, piece);
          for (std::string& r : Frame(cut)) got.push_back(std::move(r));
        }
        ASSERT_EQ(got, expected);
        ExpectAccumulation(cut, rest);
      }
    }
  }
}

TEST(Framing, AppendStopsAt9999Bytes) {
  struct Case {
    int first, second;
  };
  for (const Case c : {Case {12000, 0}, Case {9990, 20}, Case {9999, 5}}) {
    SCOPED_TRACE(std::to_string(c.first) + " + " + std::to_string(c.second));
    ReplyFramer framer;
    Append(framer, std::string(std::size_t(c.first), 'a'));
    Append(framer, std::string(std::size_t(c.second), 'b'));
    const int as = std::min(c.first, 9999);
    const int bs = std::min(c.second, 9999 - as);
    ExpectAccumulation(framer, std::string(std::size_t(as), 'a') + std::string(std::size_t(bs), 'b'));
  }
}

TEST(Framing, Drop) {
  struct Case {
    int drop;
    std::string rest;
  };
  for (const auto& c : std::vector<Case> {{0, "ABCDEFGH"}, {3, "DEFGH"}, {7, "H"}, {8, ""}, {20, ""}}) {
    SCOPED_TRACE(c.drop);
    ReplyFramer framer;
    Append(framer, "ABCDEFGH");
    framer.Drop(c.drop);
    ExpectAccumulation(framer, c.rest);
  }
}

// What follows a CRLF line dropped for its length, up to the next line end,
// is its tail: noise that a command going out throws away, so it cannot
// stand in front of the answer. Anything else unframed stays.
TEST(Framing, ACommandSentDropsOnlyTheTailOfADroppedLine) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // polls before the command
    std::string rest;                 // unframed after it
  };
  const std::vector<Case> cases = {
      {"tail of an overlong line", {std::string(501, 'x'), "yyy"}, ""},
      {"a line end since: a new line", {std::string(501, 'x'), "yy\r\nOK"}, "OK"},
      {"a leading line end since", {std::string(501, 'x'), "\nOK\r"}, "OK\r"},
      {"a half line never too long", {"+NAME:ab"}, "+NAME:ab"},
      {"500 bytes are no noise yet", {std::string(500, 'x')}, std::string(500, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReplyFramer framer;
    for (const std::string& poll : c.before) {
      Append(framer, poll);
      Frame(framer);
    }
    framer.CommandSent();
    ExpectAccumulation(framer, c.rest);
  }
}

// A bare answer that has gone quiet is over: what is left goes as one reply
// however short. In the CRLF dialect a half line has not ended and waits.
TEST(Framing, EndingABareAnswerHandsOverWhatIsLeft) {
  struct Case {
    const char* name;
    Dialect dialect;
    std::string input;
    std::vector<std::string> replies;
    std::string rest;
  };
  const std::vector<Case> cases = {
      {"bare: two bytes", Dialect::Bare, "OK", {"OK"}, ""},
      {"bare: long enough to frame anyway", Dialect::Bare, "OK+PIN", {"OK+PIN"}, ""},
      {"bare: nothing left, nothing handed over", Dialect::Bare, "", {}, ""},
      {"crlf: a half line waits", Dialect::Crlf, "OK\r\n+NA", {"OK"}, "+NA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReplyFramer framer;
    framer.SetDialect(c.dialect);
    Append(framer, c.input);
    EXPECT_EQ(Frame(framer, &ReplyFramer::EndBareAnswer), c.replies);
    ExpectAccumulation(framer, c.rest);
  }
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
    std::vector<std::uint8_t> padded(ReplyFramer::kReplyLineSize, 0);  // as a delivered reply
    std::memcpy(padded.data(), c.data.data(), c.data.size());
    EXPECT_EQ(StartsWith(padded.data(), c.prefix), c.expected);
  }
}

}  // namespace
}  // namespace tw::link
