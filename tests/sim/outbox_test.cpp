// When and in which pieces answers leave the simulator.
#include "sim/outbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw::sim {
namespace {

struct Write {
  long at;  // ms
  std::string bytes;
  bool operator==(const Write&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Write& w) {
  return os << w.at << ":" << testing::PrintToString(w.bytes);
}

// Collects what a punctual caller would write, one millisecond at a time.
std::vector<Write> Drain(Outbox& outbox, long until) {
  std::vector<Write> writes;
  for (long t = 0; t <= until; ++t) {
    for (std::string& piece : outbox.TakeDue(Millis{t})) writes.push_back({t, std::move(piece)});
  }
  return writes;
}

struct OutboxCase {
  std::string_view name;
  long latency;
  std::size_t chunk;
  std::vector<std::pair<long, std::string_view>> answers;  // produced at
  std::vector<Write> writes;
  long gap = 2;  // between chunks
};

void PrintTo(const OutboxCase& c, std::ostream* os) { *os << c.name; }

class SimOutbox : public testing::TestWithParam<OutboxCase> {};

TEST_P(SimOutbox, SchedulesAnswers) {
  const OutboxCase& c = GetParam();
  Outbox outbox(Millis{c.latency}, c.chunk, Millis{c.gap});
  for (const auto& [at, answer] : c.answers) outbox.Push(answer, Millis{at});
  EXPECT_EQ(Drain(outbox, 500), c.writes);
  EXPECT_TRUE(outbox.Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sim, SimOutbox,
    testing::Values(
        OutboxCase{"AtOnce", 0, 0, {{3, "OK\r\n"}}, {{3, "OK\r\n"}}},
        OutboxCase{"Latency", 50, 0, {{3, "OK\r\n"}}, {{53, "OK\r\n"}}},
        OutboxCase{"NothingToSend", 50, 4, {{3, ""}}, {}},
        OutboxCase{"Chunks",
                   10, 4, {{0, "+NAME:X\r\nOK\r\n"}},
                   {{10, "+NAM"}, {12, "E:X\r"}, {14, "\nOK\r"}, {16, "\n"}}},
        // A later answer never overtakes an earlier one, and writes stay a gap apart.
        OutboxCase{"KeepsOrder",
                   20, 3, {{0, "OK\r\n"}, {1, "ERROR\r\n"}},
                   {{20, "OK\r"}, {22, "\n"}, {24, "ERR"}, {26, "OR\r"}, {28, "\n"}}},
        // A module that answers in pieces, well past a reader's first look.
        OutboxCase{"ChunksAGapApart",
                   60, 4, {{0, "QM32D-V1.4"}}, {{60, "QM32"}, {90, "D-V1"}, {120, ".4"}}, 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimOutbox, LateCallerStillGetsChunksApart) {
  Outbox outbox(Millis{0}, 2);
  outbox.Push("ABCDEF", Millis{0});
  // Called long after every piece was due: one piece per call, a gap apart.
  EXPECT_EQ(outbox.TakeDue(Millis{100}), std::vector<std::string>{"AB"});
  EXPECT_EQ(outbox.NextDue(), Millis{100} + Outbox::kChunkGap);
  EXPECT_TRUE(outbox.TakeDue(Millis{101}).empty());
  EXPECT_EQ(outbox.TakeDue(Millis{102}), std::vector<std::string>{"CD"});
  EXPECT_EQ(outbox.TakeDue(Millis{200}), std::vector<std::string>{"EF"});
  EXPECT_EQ(outbox.NextDue(), std::nullopt);
}

}  // namespace
}  // namespace tw::sim
