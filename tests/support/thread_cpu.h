// How much CPU the threads of this process other than the caller have used:
// in a link test, the worker's, without the test's own waiting loops.
// Header-only, for the link tests, which do not link the kit.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace tw::test {

// In seconds, at the kernel's tick (1/100 s as a rule); threads that ended
// are not counted.
inline double OtherThreadsCpuSeconds() {
  const long self = long(::gettid());
  const double tick = double(::sysconf(_SC_CLK_TCK));
  double seconds = 0;
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks) return 0;
  while (const dirent* e = ::readdir(tasks)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9' || std::stol(e->d_name) == self) continue;
    const std::string path = std::string("/proc/self/task/") + e->d_name + "/stat";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) continue;
    char text[1024] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    // The name (field 2) may hold spaces and parentheses: count from its end.
    const std::string stat(text, n);
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    unsigned long utime = 0, stime = 0;
    // Fields 3..13 come first; utime and stime are fields 14 and 15.
    if (std::sscanf(stat.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                    &stime) == 2) {
      seconds += double(utime + stime) / tick;
    }
  }
  ::closedir(tasks);
  return seconds;
}

}  // namespace tw::test
