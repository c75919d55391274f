// Watches the port's read, write and close calls (linked with --wrap), so a
// test can tell whether a descriptor was closed while a read or write on it
// was still under way in another thread.
#pragma once

#include <atomic>

namespace tw::probe {

// While set, every watched read and write stays in flight about a
// millisecond longer, so a close racing with it has a real chance to land
// inside it instead of slipping between two calls.
extern std::atomic<bool> widen;
// close() calls that found a read or write on the same descriptor in flight.
extern std::atomic<long> closesDuringIo;
// Reads and writes seen: proof that the probe sits in the port's path.
extern std::atomic<long> ioCalls;

}  // namespace tw::probe
