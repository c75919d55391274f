// A serial port through the Windows communications API: \\.\COMn, opened
// exclusively, which is the only lock Windows programs agree on. Some
// drivers let a second program open a port all the same (Wine's, virtual
// pairs): Tarnwick's own programs also claim the port by a name of their
// own while they hold it, so the window and tarnwick-cli never share one.
#pragma once

#include <windows.h>

#include <string>

#include "platform/open_failure.h"
#include "platform/port.h"

namespace tw::platform {

// What Configure asks of the driver, worked out apart from any device so it
// can be checked exactly: 8N1, binary, no flow control of any kind, DTR and
// RTS held low (some modules reset or change mode on them), no character
// replaced or dropped.
DCB DcbFor(const DCB& current, int baud);

// The name CreateFile takes: "COM10" becomes "\\.\COM10" (ports past COM9
// are reachable only that way); a name already in that form stays.
std::string DeviceNameOf(const std::string& port);

// The name of the claim on a port, the same for every spelling of it
// ("com3", "\\.\COM3"): "Global\Tarnwick.port.COM3".
std::string ClaimNameOf(const std::string& port);

class SerialPort final : public Port {
 public:
  static constexpr int kDefaultWriteStallMs = 5000;

  SerialPort();
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Exclusive: a port another program holds fails with kInUse. Only
  // devices the communications API answers for are taken (kNotAPort
  // otherwise: NUL, a file).
  [[nodiscard]] bool Open(const std::string& path) override;
  [[nodiscard]] const OpenFailure& LastOpenFailure() const override { return failure_; }
  // Any rate 2400..3686400 the driver takes (DcbFor). A rate it refuses is
  // kOther with its error; one it reads back as another, kOther with
  // ERROR_INVALID_PARAMETER. A line without modem control (error 50 on a
  // pseudo-terminal under Wine, a Bluetooth port) does not count.
  [[nodiscard]] bool Configure(int baud) override;
  [[nodiscard]] bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }
  [[nodiscard]] bool IsTerminal() const override { return IsOpen(); }
  void Close() override;

  // From ClearCommError; -1 when it fails, which is how a removed USB
  // adapter shows (Lost()).
  [[nodiscard]] int BytesWaiting() override;
  void DiscardInput() override;
  [[nodiscard]] int Read(void* buf, int n) override;
  [[nodiscard]] int Write(const void* buf, int n) override;
  [[nodiscard]] PortLoss Lost() const override { return lost_; }
  [[nodiscard]] int Rate() const override;
  void SetWriteStallLimit(int ms) { stallMs_ = ms; }

  // Sleeps on the kick event and a received-character event of the port.
  [[nodiscard]] Woke Wait(bool watchPort, int ms) override;
  void Kick() override;

 private:
  bool SetTimeouts();
  // A pending WaitCommEvent is ended before anything else waits on the port.
  void EndCommWait();
  void Lose(PortLoss::Sign sign, DWORD error) {
    if (!lost_) lost_ = {sign, int(error)};
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  HANDLE claim_ = nullptr;      // our claim on the port's name while it is open
  HANDLE kick_ = nullptr;      // auto-reset: kicks not yet taken count as one
  HANDLE commEvent_ = nullptr;  // manual reset, for the overlapped WaitCommEvent
  HANDLE ioEvent_ = nullptr;    // manual reset, for reads and writes
  OVERLAPPED commWait_{};
  DWORD commMask_ = 0;
  bool commWaitPending_ = false;
  int stallMs_ = kDefaultWriteStallMs;
  OpenFailure failure_;
  PortLoss lost_;
};

}  // namespace tw::platform
