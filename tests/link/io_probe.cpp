#include "io_probe.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace tw::probe {

std::atomic<bool> widen {false};
std::atomic<long> closesDuringIo {0};
std::atomic<long> ioCalls {0};

namespace {

constexpr int kWatched = 4096;
std::atomic<int> inFlight[kWatched];

class InFlight {
 public:
  explicit InFlight(int fd) : fd_(fd >= 0 && fd < kWatched ? fd : -1) {
    if (fd_ < 0) return;
    inFlight[fd_].fetch_add(1);
    ioCalls.fetch_add(1);
    if (widen.load()) std::this_thread::sleep_for(std::chrono::microseconds(1000));
  }
  ~InFlight() {
    if (fd_ >= 0) inFlight[fd_].fetch_sub(1);
  }

 private:
  int fd_;
};

}  // namespace
}  // namespace tw::probe

extern "C" {
ssize_t __real_read(int fd, void* buf, size_t n);
ssize_t __real_write(int fd, const void* buf, size_t n);
int __real_close(int fd);

ssize_t __wrap_read(int fd, void* buf, size_t n) {
  tw::probe::InFlight guard(fd);
  return __real_read(fd, buf, n);
}

ssize_t __wrap_write(int fd, const void* buf, size_t n) {
  tw::probe::InFlight guard(fd);
  return __real_write(fd, buf, n);
}

int __wrap_close(int fd) {
  if (fd >= 0 && fd < tw::probe::kWatched && tw::probe::inFlight[fd].load() > 0)
    tw::probe::closesDuringIo.fetch_add(1);
  return __real_close(fd);
}
}
