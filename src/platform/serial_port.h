// A serial port on plain termios: real devices and pseudo-terminals alike.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/open_failure.h"
#include "platform/uucp_lock.h"

namespace tw::platform {

// What Configure asks of the driver, worked out apart from any device so it
// can be checked exactly: a pseudo-terminal forces some of it (CS8) and
// ignores the rest, so a real line would be the first to notice a mistake.
struct LineSettings {
  termios attributes;  // 8 data bits, no parity, 1 stop bit, raw, no flow control
  int modemLinesToClear;  // TIOCM_* bits driven low after the settings
};
LineSettings LineSettingsFrom(const termios& current);

class SerialPort {
 public:
  // How long Write keeps waiting while the device accepts nothing at all.
  // A slow line keeps making progress (a USB adapter at 2400 Bd frees its
  // buffer in chunks about two seconds apart), a dead one does not.
  static constexpr int kDefaultWriteStallMs = 5000;

  SerialPort() = default;
  // Looks for and takes lock files in these directories instead of the
  // system's; links in `linkDirectory` lock their own names too (UucpLockNames).
  explicit SerialPort(std::vector<std::string> lockDirectories, std::string linkDirectory = "/dev")
      : lock_(std::move(lockDirectories), std::move(linkDirectory)) {}
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens for exclusive read and write: a port that another process (or
  // another SerialPort here) holds fails, root included, and so does one
  // whose UUCP lock file names a live process. Takes that lock file while
  // open, where the lock directory lets us; Close removes it. Takes
  // character devices and FIFOs, nothing else. False on any failure; an open
  // port stays as it is. LastOpenFailure then says why.
  bool Open(const std::string& path);
  // Why the last Open failed; cause kNone after one that succeeded, was
  // given no path, or found this port already open.
  const OpenFailure& LastOpenFailure() const { return failure_; }
  // 8N1, raw, no flow control, DTR and RTS off, at any rate 2400..3686400.
  // True when the line settings and the rate took; callers may ignore it. A
  // pseudo-terminal has no modem lines, which does not count as a failure.
  bool Configure(int baud);
  bool IsOpen() const { return fd_ >= 0; }
  // Bytes waiting to be read; -1 when the device cannot be queried
  // (unplugged: the other end of a pseudo-terminal closed).
  int BytesWaiting();
  void DiscardInput();
  // Reads up to n bytes that are already waiting; never blocks.
  // Returns the count read, 0 on failure or end of file.
  int Read(void* buf, int n);
  // Writes all n bytes (retrying short writes, waiting while the device is
  // busy); gives up when the device is gone or accepts nothing for the stall
  // limit. Returns the count written.
  int Write(const void* buf, int n);
  void Close();
  int Fd() const { return fd_; }
  // The rate the driver holds, or -1 (no port, or no terminal: a FIFO).
  int Rate() const;
  void SetWriteStallLimit(int ms) { stallMs_ = ms; }

 private:
  int fd_ = -1;
  bool exclusive_ = false;  // we set TIOCEXCL and must clear it again
  int stallMs_ = kDefaultWriteStallMs;
  UucpLock lock_;
  OpenFailure failure_;
};

// Sets an arbitrary rate through termios2; in a file of its own because
// <asm/termbits.h> and <termios.h> cannot meet. Returns 0 or -1.
extern "C" int tw_set_custom_baud(int fd, int baud);
// The output rate the driver holds, or -1.
extern "C" int tw_get_custom_baud(int fd);

}  // namespace tw::platform
