#include "sim/outbox.h"

#include <algorithm>

namespace tw::sim {

void Outbox::Push(std::string_view answer, Millis now) {
  if (answer.empty()) return;
  std::size_t size = chunk_ == 0 ? answer.size() : chunk_;
  // Never before an answer that is already waiting: order is what the reader relies on.
  Millis due = std::max(now + latency_, lastDue_);
  for (std::size_t at = 0; at < answer.size(); at += size) {
    if (at > 0) due += gap_;
    pieces_.push_back({due, std::string(answer.substr(at, size))});
  }
  lastDue_ = due;
}

std::optional<Millis> Outbox::NextDue() const {
  if (pieces_.empty()) return std::nullopt;
  return pieces_.front().due;
}

std::vector<std::string> Outbox::TakeDue(Millis now) {
  std::vector<std::string> due;
  while (!pieces_.empty() && pieces_.front().due <= now) {
    due.push_back(std::move(pieces_.front().bytes));
    pieces_.pop_front();
    // A caller that comes late must not glue the pieces back together.
    if (chunk_ > 0) {
      if (!pieces_.empty()) pieces_.front().due = std::max(pieces_.front().due, now + gap_);
      break;
    }
  }
  return due;
}

}  // namespace tw::sim
