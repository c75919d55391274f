// A pseudo-terminal pair for tests: the slave is the port Tarnwick opens, the
// master plays the module. The master side uses readv/writev only, so the
// link tests' read/write probe sees nothing but the port's own traffic.
// Header-only, for the same tests, which do not link the kit.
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
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "temp_dir.h"
#include "wait_for.h"

namespace tw::test {

struct PtyOptions {
  // The port goes by a link in a directory of its own, as a device does by
  // /dev/serial/by-id/...: path() is the link, removed when the module is
  // unplugged.
  bool link = false;
  // The test holds a slave descriptor of its own: it keeps the terminal and
  // its settings alive while the port is closed. Off where the port must be
  // the device's only user: a search for whoever holds it would find the
  // test, and an unplugged device would linger.
  bool holdSlave = true;
};

// The module as the form's tests see it: behind a link, the port its only user.
inline constexpr PtyOptions kModulePort{.link = true, .holdSlave = false};

class PtyPair {
 public:
  explicit PtyPair(PtyOptions options = {}) {
    char name[128] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    path_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Raw from the start, so nothing echoes back before the port is set up.
    termios t {};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
    if (!options.holdSlave) {
      ::close(slave_);
      slave_ = -1;
    }
    if (options.link) {
      linkDir_ = std::make_unique<TempDir>();
      link_ = linkDir_->Path() + "/port";
      std::filesystem::create_symlink(path_, link_);
      path_ = link_;
    }
  }
  ~PtyPair() {
    Unplug();
    if (slave_ >= 0) ::close(slave_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // The port's name: the terminal's own, or the link to it.
  const std::string& path() const { return path_; }
  int master() const { return master_; }
  // The test's own slave descriptor (see PtyOptions::holdSlave), or -1.
  int slave() const { return slave_; }

  // The module goes away: what a pulled USB cable looks like to the port.
  void Unplug() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    if (link_.empty()) return;
    // The link goes with the device. The terminal's number is free again
    // once the port lets go of it, and a parallel test may get it at once;
    // a path to the number itself would then reach that test's terminal.
    std::error_code ec;
    std::filesystem::remove(link_, ec);
    link_.clear();
  }

  // The module sends: every byte, waiting for room as needed.
  [[nodiscard]] bool Send(std::string_view bytes, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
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
      // While no one has the slave open the master reports a hang-up at
      // once; waiting on it would spin.
      if (::poll(&p, 1, 10) > 0 && !(p.revents & POLLIN)) ::usleep(10000);
    }
    return out;
  }

  // Bytes the port has written that nobody has read yet.
  int Pending() const {
    int n = 0;
    ::ioctl(master_, FIONREAD, &n);
    return n;
  }

  // The rate the line is set to now (both ends of a pseudo-terminal share
  // the settings), or -1. In pty_pair.cpp, so only the kit's users need the
  // platform library it reads the rate with.
  int Rate() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::unique_ptr<TempDir> linkDir_;
  std::string link_;
};

}  // namespace tw::test
