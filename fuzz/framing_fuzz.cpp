// Reply framing in both dialects, fed as the worker feeds its framer: the
// module's bytes arrive in pieces cut at arbitrary points, and the GUI may
// change the dialect between two polls or while a poll is being framed.
//
// Input: byte 0 sets the dialect and its changes (bit 0: start bare; bit 1:
// change at some polls; bit 2: change right after the first reply of each
// poll), bytes 1 and 2 seed the cut points and the polls whose read fails
// (framing then runs on what it has), the rest is what arrives.
//
// Besides memory errors, a crash is: a delivery without its zero padding, a
// nonzero byte behind the unframed ones, or replies or a remainder other than
// a plain reading of the framing rules gives.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "link/comm_thread.h"
#include "link/reply_framer.h"

namespace {

using tw::fuzz::Require;
using tw::link::Delivery;
using tw::link::Dialect;
using tw::link::ReplyFramer;

// The most the worker reads at once; more waiting is discarded unread.
constexpr std::size_t kBlockSize = tw::link::TCommThread::kBlockSize;

Dialect Other(Dialect d) { return d == Dialect::Bare ? Dialect::Crlf : Dialect::Bare; }

// The rules written as plainly as possible, on a string: slow, and obviously
// what the worker is meant to do.
struct PlainFraming {
  Dialect dialect;
  bool changeAfterFirstReply;
  std::string unframed;
  std::vector<std::string> replies;  // of the current poll

  // `bytes` empty: a read that failed.
  void Poll(std::string_view bytes) {
    if (bytes.size() > kBlockSize) return;  // discarded at the port
    const std::size_t room = ReplyFramer::kAccumulationSize - 1 - unframed.size();
    unframed.append(bytes.substr(0, std::min(bytes.size(), room)));
    while (unframed.size() >= 4) {
      if (dialect == Dialect::Bare) {
        Deliver(unframed);
        unframed.clear();
      } else if (unframed[0] == '\r' || unframed[0] == '\n') {
        unframed.erase(0, 1);
      } else if (const std::size_t k = unframed.find("\r\n"); k != std::string::npos) {
        Deliver(unframed.substr(0, k));
        unframed.erase(0, k + 2);
      } else if (unframed.size() <= std::size_t(ReplyFramer::kCrlfLineLimit)) {
        break;
      } else {
        unframed.clear();
      }
    }
  }

  void Deliver(std::string reply) {
    replies.push_back(std::move(reply));
    if (changeAfterFirstReply && replies.size() == 1) dialect = Other(dialect);
  }
};

// One framer for the whole run, as the worker keeps one; each input starts
// it empty.
ReplyFramer& Framer() {
  static ReplyFramer* framer = new ReplyFramer;
  return *framer;
}

// The GUI's hand: the input may have it pick the other dialect right after
// the first reply of a poll, while the rest of that poll is still framed.
bool g_changeOnFirstReply = false;

// What one poll delivered, in order.
std::vector<Delivery> g_delivered;

// PollReceive with the port's N waiting bytes, minus the port. A failed read
// gets none of them (they stay at the port), and framing runs all the same.
// `reach` grows to the furthest count, the end of what framing may have left
// dirty.
void Poll(ReplyFramer& framer, std::string_view waiting, bool readFails, int& reach) {
  static std::uint8_t block[kBlockSize];
  if (waiting.size() > kBlockSize) return;
  if (waiting.empty()) return;
  const std::size_t r = readFails ? 0 : waiting.size();
  std::memcpy(block, waiting.data(), r);
  framer.Append(block, int(r));
  reach = std::max(reach, framer.Count());
  framer.TakeReplies([&](Delivery&& d) {
    g_delivered.push_back(std::move(d));
    if (g_changeOnFirstReply && g_delivered.size() == 1) framer.SetDialect(Other(framer.GetDialect()));
  });
}

void CheckDelivery(const Delivery& d, const std::string& expected) {
  Require(d.kind == Delivery::Kind::Reply, "framing delivered something other than a reply");
  Require(d.length >= 0, "negative reply length");
  const std::size_t length = std::size_t(d.length);
  Require(d.bytes.size() >= std::max<std::size_t>(length + 1, ReplyFramer::kReplyLineSize),
          "reply padding shorter than max(length + 1, 100)");
  Require(std::all_of(d.bytes.begin() + std::ptrdiff_t(length), d.bytes.end(), [](std::uint8_t b) { return b == 0; }),
          "nonzero byte in a reply's padding");
  Require(std::string_view(reinterpret_cast<const char*>(d.bytes.data()), length) == expected,
          "reply differs from the plain framing");
}

// Zeros from the count up to `end`: after each poll up to the furthest count
// so far (beyond it nothing was written), and the whole buffer at the end.
void CheckUnframed(const ReplyFramer& framer, const std::string& expected, int end) {
  static const std::uint8_t zeros[ReplyFramer::kAccumulationSize] = {};
  const int count = framer.Count();
  Require(count >= 0 && count < ReplyFramer::kAccumulationSize, "count outside 0..9999");
  Require(std::size_t(count) == expected.size(), "unframed count differs from the plain framing");
  Require(std::memcmp(framer.Unframed(), expected.data(), expected.size()) == 0,
          "unframed bytes differ from the plain framing");
  if (end > count) {
    Require(std::memcmp(framer.Unframed() + count, zeros, std::size_t(end - count)) == 0,
            "nonzero byte behind the unframed ones");
  }
}

// What one poll delivered and left, against the plain framing.
void Compare(const ReplyFramer& framer, PlainFraming& plain, int reach) {
  Require(g_delivered.size() <= plain.replies.size(), "more replies than the plain framing gives");
  Require(g_delivered.size() == plain.replies.size(), "fewer replies than the plain framing gives");
  for (std::size_t i = 0; i < g_delivered.size(); ++i) CheckDelivery(g_delivered[i], plain.replies[i]);
  g_delivered.clear();
  plain.replies.clear();
  Require(framer.GetDialect() == plain.dialect, "dialect out of step");
  CheckUnframed(framer, plain.unframed, reach);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tw::fuzz::Reader in(data, size);
  const std::uint8_t mode = in.Byte();
  const std::uint32_t seed = in.Byte() | std::uint32_t(in.Byte()) << 8;
  const std::string_view stream = in.Rest();

  ReplyFramer& framer = Framer();
  framer.Drop(framer.Count());
  Require(g_delivered.empty(), "a delivery left over from the last input");
  CheckUnframed(framer, {}, ReplyFramer::kAccumulationSize);

  const Dialect start = (mode & 1) ? Dialect::Bare : Dialect::Crlf;
  const bool changeBetweenPolls = (mode & 2) != 0;
  g_changeOnFirstReply = (mode & 4) != 0;
  framer.SetDialect(start);
  PlainFraming plain{start, g_changeOnFirstReply, {}, {}};

  tw::fuzz::Cuts cuts(seed);
  int reach = 0;
  std::size_t pos = 0;
  while (pos < stream.size()) {
    const std::size_t n = std::min(cuts.Length(), stream.size() - pos);
    const std::string_view waiting = stream.substr(pos, n);
    pos += n;
    if (changeBetweenPolls && cuts.Next() % 4 == 0) {
      framer.SetDialect(Other(framer.GetDialect()));
      plain.dialect = Other(plain.dialect);
    }

    if (cuts.Next() % 8 == 0 && waiting.size() <= kBlockSize) {
      Poll(framer, waiting, true, reach);
      plain.Poll({});
      Compare(framer, plain, reach);
    }
    Poll(framer, waiting, false, reach);
    plain.Poll(waiting);
    Compare(framer, plain, reach);
  }
  CheckUnframed(framer, plain.unframed, ReplyFramer::kAccumulationSize);
  return 0;
}
