// A pseudo-terminal pair for tests: the slave is the port Tarnwick opens, the
// master plays the module. The master side uses readv/writev only, so the
// link tests' read/write probe sees nothing but the port's own traffic.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tw::testing {

class PtyPair {
 public:
  PtyPair() {
    char name[128] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty failed");
    path_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Raw from the start, so nothing echoes back before the port is set up.
    termios t {};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
  }
  ~PtyPair() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& path() const { return path_; }
  int master() const { return master_; }
  // The test's own slave descriptor: keeps the terminal alive while the port
  // is closed, and shares its settings.
  int slave() const { return slave_; }

  // The module goes away: what a pulled USB cable looks like to the port.
  void Unplug() {
    ::close(master_);
    master_ = -1;
  }

  // The module sends: every byte, waiting for room as needed.
  bool Send(std::string_view bytes, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::size_t done = 0;
    while (done < bytes.size()) {
      iovec v {const_cast<char*>(bytes.data()) + done, bytes.size() - done};
      const ssize_t w = ::writev(master_, &v, 1);
      if (w > 0) {
        done += std::size_t(w);
        continue;
      }
      if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p {master_, POLLOUT, 0};
      ::poll(&p, 1, 10);
    }
    return true;
  }

  // Whatever the port has written so far, without waiting.
  std::string Take() {
    std::string out;
    char buf[4096];
    for (;;) {
      iovec v {buf, sizeof buf};
      const ssize_t r = ::readv(master_, &v, 1);
      if (r <= 0) break;
      out.append(buf, std::size_t(r));
    }
    return out;
  }

  // Exactly n bytes written by the port, or fewer when the deadline passes.
  std::string Receive(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string out;
    char buf[4096];
    while (out.size() < n && std::chrono::steady_clock::now() < deadline) {
      iovec v {buf, std::min(sizeof buf, n - out.size())};
      const ssize_t r = ::readv(master_, &v, 1);
      if (r > 0) {
        out.append(buf, std::size_t(r));
        continue;
      }
      pollfd p {master_, POLLIN, 0};
      ::poll(&p, 1, 10);
    }
    return out;
  }

  // Bytes the port has written that nobody has read yet.
  int Pending() const {
    int n = 0;
    ::ioctl(master_, FIONREAD, &n);
    return n;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

// Polls `done` until it holds or the deadline passes; for conditions that
// another thread or the kernel makes true.
template <typename Pred>
bool WaitFor(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ::usleep(2000);
  }
  return true;
}

}  // namespace tw::testing
