#include "link/reply_framer.h"

#include <algorithm>
#include <cstring>

namespace tw::link {

int FindText(const std::uint8_t* block, const char* text, int length) {
  const std::size_t m = std::strlen(text);
  if (static_cast<long long>(m) > length) return -1;
  if (m == 0) return 0;
  const int last = length - int(m);
  const auto first = static_cast<unsigned char>(text[0]);
  int i = 0;
  while (i <= last) {
    const void* hit = std::memchr(block + i, first, std::size_t(last - i + 1));
    if (!hit) return -1;
    i = int(static_cast<const std::uint8_t*>(hit) - block);
    if (std::memcmp(block + i, text, m) == 0) return i;
    ++i;
  }
  return -1;
}

bool StartsWith(const std::uint8_t* data, const char* prefix) {
  return std::memcmp(data, prefix, std::strlen(prefix)) == 0;
}

// The parser compares prefixes without knowing the reply's length, and the
// log prints up to the first zero: every item carries zeros behind its bytes,
// at least one and at least up to 100 bytes from the start.
Delivery MakeDelivery(Delivery::Kind kind, const std::uint8_t* bytes, int length) {
  Delivery d;
  d.kind = kind;
  d.length = length;
  d.bytes.assign(std::max<std::size_t>(std::size_t(length) + 1, ReplyFramer::kReplyLineSize), 0);
  if (length > 0) std::memcpy(d.bytes.data(), bytes, std::size_t(length));
  return d;
}

void ReplyFramer::Append(const std::uint8_t* bytes, int n) {
  if (n <= 0) return;
  const int room = (kAccumulationSize - 1) - count_;
  const int take = std::min(n, std::max(room, 0));
  if (take > 0) std::memcpy(acc_ + count_, bytes, std::size_t(take));
  count_ += take;
}

void ReplyFramer::Drop(int n) {
  n = std::clamp(n, 0, count_);
  if (n == count_) {
    std::memset(acc_, 0, sizeof acc_);
    count_ = 0;
    return;
  }
  std::memmove(acc_, acc_ + n, std::size_t(count_ - n));
  std::memset(acc_ + (count_ - n), 0, std::size_t(n));
  count_ -= n;
}

void ReplyFramer::TakeReplies(const Sink& sink) {
  // Lines are taken from the front by an offset and what is left moved down
  // once: a block of many lines would otherwise be moved once for each line.
  int from = 0;
  while (count_ - from >= 4) {
    const std::uint8_t* at = acc_ + from;
    const int left = count_ - from;
    if (dialect_ == Dialect::Bare) {
      from = count_;
      sink(MakeDelivery(Delivery::Kind::Reply, at, left));
      continue;
    }
    if (at[0] == '\r' || at[0] == '\n') {
      ++from;
      overlong_ = false;
      continue;
    }
    const int k = FindText(at, "\r\n", left);
    if (k >= 0) {
      from += k + 2;
      overlong_ = false;
      sink(MakeDelivery(Delivery::Kind::Reply, at, k));
      continue;
    }
    if (left <= kCrlfLineLimit) break;  // a line still arriving
    from = count_;                      // noise that will never make a line
    overlong_ = true;
  }
  Drop(from);
}

void ReplyFramer::EndBareAnswer(const Sink& sink) {
  TakeReplies(sink);
  if (count_ > 0 && dialect_ == Dialect::Bare) {
    sink(MakeDelivery(Delivery::Kind::Reply, acc_, count_));
    Drop(count_);
  }
}

void ReplyFramer::CommandSent() {
  if (!overlong_) return;
  Drop(count_);
  overlong_ = false;
}

}  // namespace tw::link
