// What the benchmarks share beyond the test kit (tests/support): the CPU
// time they measure.
#pragma once

#include <time.h>

namespace tw::bench {

// CPU time of this process so far, all threads.
inline double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

}  // namespace tw::bench
