// Framing throughput: received bytes appended in poll-sized chunks and cut
// into replies, as the worker does after every read.
#include <benchmark/benchmark.h>

#include <string>

#include "link/reply_framer.h"

namespace {

using tw::link::Delivery;
using tw::link::Dialect;
using tw::link::ReplyFramer;

// `pattern` repeated, fed in `chunk`-byte pieces that start at every phase of
// the pattern, so lines straddle the pieces the way they straddle polls.
void Frame(benchmark::State& state, Dialect dialect, const std::string& pattern) {
  const std::size_t chunk = std::size_t(state.range(0));
  std::string stream;
  while (stream.size() < chunk + pattern.size()) stream += pattern;
  ReplyFramer framer;
  framer.SetDialect(dialect);
  std::size_t phase = 0;
  long items = 0;
  const ReplyFramer::Sink sink = [&](Delivery&& d) {
    benchmark::DoNotOptimize(d.bytes.data());
    ++items;
  };
  for (auto _ : state) {
    framer.Append(reinterpret_cast<const std::uint8_t*>(stream.data()) + phase, int(chunk));
    framer.TakeReplies(sink);
    phase = (phase + chunk) % pattern.size();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(chunk));
  state.counters["replies"] = benchmark::Counter(double(items), benchmark::Counter::kIsRate);
}

void CrlfShortLines(benchmark::State& s) { Frame(s, Dialect::Crlf, "+NAME:abc\r\n"); }
void CrlfLongLines(benchmark::State& s) { Frame(s, Dialect::Crlf, std::string(120, 'L') + "\r\n"); }
void BareReplies(benchmark::State& s) { Frame(s, Dialect::Bare, "OK+PIN1234"); }

BENCHMARK(CrlfShortLines)->Arg(4000)->Arg(100);
BENCHMARK(CrlfLongLines)->Arg(4000);
BENCHMARK(BareReplies)->Arg(4000)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
