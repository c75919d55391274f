// When and in which pieces the module's answers go out: after a latency,
// and optionally cut into small writes with gaps between them, so that the
// reader on the other side sees answers arrive late and in fragments.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/module.h"

namespace tw::sim {

class Outbox {
 public:
  static constexpr Millis kChunkGap{2};

  // `chunk` 0 sends every answer in one write; `gap` parts the chunks.
  Outbox(Millis latency, std::size_t chunk, Millis gap = kChunkGap)
      : latency_(latency), chunk_(chunk), gap_(gap) {}

  // Schedules an answer produced at `now`; answers keep their order.
  void Push(std::string_view answer, Millis now);
  std::optional<Millis> NextDue() const;
  // The pieces due at `now`, oldest first; each is meant for one write.
  // With chunks, at most one, and the next waits a gap after `now`.
  std::vector<std::string> TakeDue(Millis now);
  bool Empty() const { return pieces_.empty(); }

 private:
  struct Piece {
    Millis due;
    std::string bytes;
  };
  Millis latency_;
  std::size_t chunk_;
  Millis gap_;
  Millis lastDue_{0};
  std::deque<Piece> pieces_;
};

}  // namespace tw::sim
