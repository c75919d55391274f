#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace tw::platform {

std::unique_ptr<Port> MakeSerialPort() { return std::make_unique<SerialPort>(); }

SerialPort::SerialPort() : kickFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SerialPort::SerialPort(std::vector<std::string> lockDirectories, std::string linkDirectory)
    : kickFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      lock_(std::move(lockDirectories), std::move(linkDirectory)) {}

SerialPort::~SerialPort() {
  Close();
  if (kickFd_ >= 0) ::close(kickFd_);
}

bool SerialPort::Open(const std::string& path) {
  failure_ = {};
  if (fd_ >= 0 || path.empty()) return false;
  // Not even opened when locked: the holder may not have it open yet, and
  // opening a real device raises DTR and RTS.
  if (const int holder = lock_.HolderOf(path)) {
    failure_ = HeldBy(holder);
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    failure_ = DiagnoseOpenError(path, errno);
    return false;
  }
  // Each failure below lets go of the device before looking for its holder,
  // so the search finds the holder and not us.
  auto fail = [&](int error) {
    ::close(fd);
    failure_ = DiagnoseOpenError(path, error);
    return false;
  };
  struct stat st {};
  // A regular file would happily take our AT commands and overwrite itself;
  // a device that is no terminal (/dev/null, a disk) swallows them and never
  // answers, which would only show as a silent module seconds later.
  // (A FIFO has no line settings but carries bytes as a line does.)
  const bool port = ::fstat(fd, &st) == 0 && ((S_ISCHR(st.st_mode) && ::isatty(fd)) || S_ISFIFO(st.st_mode));
  if (!port) {
    ::close(fd);
    failure_.cause = OpenFailure::Cause::kNotAPort;
    return false;
  }
  // TIOCEXCL keeps ordinary users out but not root; the lock stops
  // everyone who asks for it, root and a second SerialPort here included.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno);
  // After flock, so a lock file naming this process cannot be another
  // SerialPort's and is ours to replace; before TIOCEXCL, so a lost race for
  // the lock never has us clear a flag that the holder may have set.
  if (lock_.Take(path) == UucpLock::Outcome::kBusy) {
    ::close(fd);
    const int holder = lock_.HolderOf(path);
    failure_ = holder ? HeldBy(holder) : DiagnoseOpenError(path, EBUSY);
    return false;
  }
  exclusive_ = false;
  const bool terminal = ::isatty(fd);
  if (terminal) {
    if (::ioctl(fd, TIOCEXCL) != 0) {
      const int error = errno;
      lock_.Release();
      return fail(error);
    }
    exclusive_ = true;
  }
  terminal_ = terminal;
  fd_ = fd;
  lost_ = {};
  return true;
}

LineSettings LineSettingsFrom(const termios& current) {
  termios t = current;
  ::cfmakeraw(&t);
  // Nothing of the driver's own processing may touch the module's bytes:
  // no XON/XOFF, no CR mapping, no parity marking, no echo.
  t.c_iflag = 0;
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  // Some modules reset or change mode on DTR/RTS.
  return {t, TIOCM_DTR | TIOCM_RTS};
}

bool SerialPort::Configure(int baud) {
  if (fd_ < 0) return false;
  failure_ = {};
  if (baud <= 0) {
    failure_ = {.cause = OpenFailure::Cause::kOther, .error = EINVAL};
    return false;
  }
  termios current {};
  if (::tcgetattr(fd_, &current) != 0) {
    failure_ = {.cause = OpenFailure::Cause::kOther, .error = errno};
    return false;
  }
  // Every step is tried, as far as it can go, whatever the one before it
  // did; the first failure is the one reported.
  int error = 0;
  int held = 0;
  bool rateNotHeld = false;
  LineSettings line = LineSettingsFrom(current);
  if (::tcsetattr(fd_, TCSANOW, &line.attributes) != 0) error = errno;
  if (tw_set_custom_baud(fd_, baud) != 0) {
    if (!error) error = errno;
  } else if (held = tw_get_custom_baud(fd_); !HoldsRate(baud, held)) {
    // TCSETS2 succeeds for a rate the driver cannot make: it falls back to
    // one it can and says so only in what it holds afterwards (ftdi_sio and
    // the 8250 driver at 3686400 Bd, say: 9600, or the rate before).
    if (!error) {
      error = EINVAL;
      rateNotHeld = held > 0;
    }
  }
  // A pseudo-terminal has no modem lines and answers ENOTTY, which is fine:
  // the result goes unchecked.
  ::ioctl(fd_, TIOCMBIC, &line.modemLinesToClear);
  if (!error) return true;
  failure_ = {.cause = OpenFailure::Cause::kOther, .error = error};
  if (rateNotHeld) {
    failure_.cause = OpenFailure::Cause::kRateNotHeld;
    failure_.rateAsked = baud;
    failure_.rateHeld = held;
  }
  return false;
}

int SerialPort::BytesWaiting() {
  if (fd_ < 0) return -1;
  int n = 0;
  if (::ioctl(fd_, FIONREAD, &n) != 0) {
    // A FIFO answers FIONREAD too; only a device that went away refuses.
    Lose(PortLoss::Sign::kReadFailed, errno);
    return -1;
  }
  return n;
}

void SerialPort::DiscardInput() {
  if (fd_ < 0) return;
  if (::tcflush(fd_, TCIFLUSH) == 0 || errno != ENOTTY) return;
  // Not a terminal (a FIFO): drop what is waiting now, and no more.
  int left = BytesWaiting();
  std::uint8_t sink[4096];
  while (left > 0) {
    const ssize_t r = ::read(fd_, sink, left < int(sizeof sink) ? left : int(sizeof sink));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    left -= int(r);
  }
}

int SerialPort::Rate() const { return fd_ < 0 ? -1 : tw_get_custom_baud(fd_); }

int SerialPort::Read(void* buf, int n) {
  if (fd_ < 0 || n <= 0) return 0;
  auto* p = static_cast<std::uint8_t*>(buf);
  int got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd_, p + got, std::size_t(n - got));
    if (r > 0) {
      got += int(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    // EAGAIN: nothing more waiting. 0 or EIO: the device went away. (A
    // terminal in raw mode with VMIN 0 and O_NONBLOCK answers EAGAIN, never
    // 0, while it is there; a FIFO we hold for writing too never ends.)
    if (r == 0) Lose(PortLoss::Sign::kEndOfFile, 0);
    if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) Lose(PortLoss::Sign::kReadFailed, errno);
    break;
  }
  return got;
}

int SerialPort::Write(const void* buf, int n) {
  if (fd_ < 0 || n <= 0) return 0;
  using Clock = std::chrono::steady_clock;
  const auto* p = static_cast<const std::uint8_t*>(buf);
  int done = 0;
  auto lastProgress = Clock::now();
  while (done < n) {
    const ssize_t w = ::write(fd_, p + done, std::size_t(n - done));
    if (w > 0) {
      done += int(w);
      lastProgress = Clock::now();
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
          Clock::now() - lastProgress);
      const long long left = stallMs_ - waited.count();
      if (left <= 0) break;
      pollfd pfd {fd_, POLLOUT, 0};
      const int pr = ::poll(&pfd, 1, int(left));
      if (pr < 0 && errno == EINTR) continue;
      if (pr <= 0) break;
      if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        Lose(PortLoss::Sign::kHungUp, 0);
        break;
      }
      continue;
    }
    // EIO and the like: the device is gone, the rest can never arrive.
    // Anything else (EINVAL from a driver that refuses this write) leaves
    // the device in place.
    if (w < 0 && (errno == EIO || errno == ENXIO || errno == ENODEV)) Lose(PortLoss::Sign::kWriteFailed, errno);
    break;
  }
  return done;
}

Port::Woke SerialPort::Wait(bool watchPort, int ms) {
  pollfd fds[2] = {{kickFd_, POLLIN, 0}, {watchPort ? fd_ : -1, POLLIN, 0}};
  int r;
  do {
    r = ::poll(fds, 2, ms);
  } while (r < 0 && errno == EINTR);
  if (r <= 0) return Woke::Timeout;
  if (fds[0].revents & POLLIN) {
    std::uint64_t taken;
    // Non-blocking and just reported readable: only another reader could
    // empty it first, and there is none.
    [[maybe_unused]] const ssize_t n = ::read(kickFd_, &taken, sizeof taken);
    return Woke::Kick;
  }
  // A hung-up terminal reports POLLIN as well, and reading then gives an
  // end of file: nothing that was waiting survives the hang-up.
  if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    Lose(PortLoss::Sign::kHungUp, 0);
    return Woke::HungUp;
  }
  if (fds[1].revents & POLLIN) return Woke::Readable;
  return Woke::Timeout;
}

void SerialPort::Kick() {
  const std::uint64_t one = 1;
  // Only a full counter (2^64 - 2 kicks never taken) could refuse it, and
  // then a kick is pending anyway.
  [[maybe_unused]] const ssize_t w = ::write(kickFd_, &one, sizeof one);
}

void SerialPort::Close() {
  if (fd_ < 0) return;
  // The exclusive flag belongs to the terminal, not to our descriptor: left
  // set, it would lock everybody but root out after we are gone, as long as
  // anyone else (the simulator, for one) keeps the device open.
  if (exclusive_) ::ioctl(fd_, TIOCNXCL);
  // Before the device is closed: a pseudo-terminal's number is free for reuse
  // the moment the last descriptor goes, and a new terminal under that number
  // must not find our lock file still naming us. Until the close below, flock
  // still keeps everyone else out.
  lock_.Release();
  ::close(fd_);
  fd_ = -1;
  exclusive_ = false;
  terminal_ = false;
  lost_ = {};
}

}  // namespace tw::platform
