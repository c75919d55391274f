// A serial port on plain termios: real devices and pseudo-terminals alike.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/open_failure.h"
#include "platform/port.h"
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

class SerialPort final : public Port {
 public:
  // How long Write keeps waiting while the device accepts nothing at all.
  // A slow line keeps making progress (a USB adapter at 2400 Bd frees its
  // buffer in chunks about two seconds apart), a dead one does not.
  static constexpr int kDefaultWriteStallMs = 5000;

  SerialPort();
  // Looks for and takes lock files in these directories instead of the
  // system's; links in `linkDirectory` lock their own names too (UucpLockNames).
  explicit SerialPort(std::vector<std::string> lockDirectories, std::string linkDirectory = "/dev");
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens for exclusive read and write: a port that another process (or
  // another SerialPort here) holds fails, root included, and so does one
  // whose UUCP lock file names a live process. Takes that lock file while
  // open, where the lock directory lets us; Close removes it. Takes
  // character devices and FIFOs, nothing else. False on any failure; an open
  // port stays as it is. LastOpenFailure then says why.
  [[nodiscard]] bool Open(const std::string& path) override;
  // Why the last Open or Configure failed; cause kNone after one that
  // succeeded, or an Open that was given no path or found this port already
  // open.
  [[nodiscard]] const OpenFailure& LastOpenFailure() const override { return failure_; }
  // 8N1, raw, no flow control, DTR and RTS off, at any rate 2400..3686400.
  // True when the line settings took and the driver holds the rate
  // (HoldsRate); a rate it refuses is a failure of cause kOther with the
  // driver's error, one it does not hold kRateNotHeld with both rates, and
  // none at all kOther with EINVAL. A pseudo-terminal has no modem lines, which does not count as a failure.
  [[nodiscard]] bool Configure(int baud) override;
  [[nodiscard]] bool IsOpen() const override { return fd_ >= 0; }
  [[nodiscard]] bool IsTerminal() const override { return terminal_; }
  // Bytes waiting to be read; -1 when the device cannot be queried
  // (unplugged: the other end of a pseudo-terminal closed), which Lost()
  // then records.
  [[nodiscard]] int BytesWaiting() override;
  void DiscardInput() override;
  // Reads up to n bytes that are already waiting; never blocks.
  // Returns the count read, 0 on failure or end of file; an end of file and
  // any failure but "nothing waits" mean the device is gone (Lost()).
  [[nodiscard]] int Read(void* buf, int n) override;
  // Writes all n bytes (retrying short writes, waiting while the device is
  // busy); gives up when the device is gone or accepts nothing for the stall
  // limit. Returns the count written. EIO, ENXIO, ENODEV and a hang-up seen
  // while waiting for room mean the device is gone (Lost()); a stall does
  // not: the device may only be slow.
  [[nodiscard]] int Write(const void* buf, int n) override;
  void Close() override;
  [[nodiscard]] PortLoss Lost() const override { return lost_; }
  [[nodiscard]] int Fd() const { return fd_; }
  // The rate the driver holds, or -1 (no port, or no terminal: a FIFO).
  [[nodiscard]] int Rate() const override;
  void SetWriteStallLimit(int ms) { stallMs_ = ms; }
  // poll() on the device and an eventfd that Kick writes to: the caller
  // sleeps until there is something to do, at no cost while the line is
  // idle.
  [[nodiscard]] Woke Wait(bool watchPort, int ms) override;
  void Kick() override;

 private:
  int fd_ = -1;
  // For the object's whole life, so a kick needs no open port. -1 when the
  // system had no descriptor left: kicks are lost, and a Wait ends only by
  // its time-out or the device.
  int kickFd_ = -1;
  bool exclusive_ = false;  // we set TIOCEXCL and must clear it again
  bool terminal_ = false;
  int stallMs_ = kDefaultWriteStallMs;
  UucpLock lock_;
  OpenFailure failure_;
  PortLoss lost_;
  void Lose(PortLoss::Sign sign, int error) {
    if (!lost_) lost_ = {sign, error};
  }
};

// Sets an arbitrary rate through termios2; in a file of its own because
// <asm/termbits.h> and <termios.h> cannot meet. Returns 0 or -1.
extern "C" int tw_set_custom_baud(int fd, int baud);
// The output rate the driver holds, or -1.
extern "C" int tw_get_custom_baud(int fd);

}  // namespace tw::platform
