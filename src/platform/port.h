// What the link worker asks of a serial port: the termios SerialPort on a
// real line, a scripted port in tests. One thread (the worker) reads, writes
// and waits; the owner opens, configures and closes only while that thread
// is parked. Kick alone may come from any thread at any time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/open_failure.h"

namespace tw::platform {

// How a port was found gone, by the first call that found it so. A device
// that went away never comes back on the same descriptor: every later call
// fails the same way, and only closing and opening again can help.
struct PortLoss {
  enum class Sign : std::uint8_t {
    kNone,
    kHungUp,       // poll() reported POLLHUP or POLLERR
    kEndOfFile,    // a read returned 0
    kReadFailed,   // a read, or asking what waits, failed (EIO)
    kWriteFailed,  // a write failed with EIO, ENXIO or ENODEV
  };
  Sign sign = Sign::kNone;
  int error = 0;  // errno of the failed call; 0 for a hang-up or an end of file
  explicit operator bool() const { return sign != Sign::kNone; }
};

class Port {
 public:
  // What ended a Wait.
  enum class Woke : std::uint8_t { Readable, Kick, HungUp, Timeout };

  virtual ~Port() = default;

  // False on any failure, and on a port already open (which stays as it
  // is); LastOpenFailure then says why.
  [[nodiscard]] virtual bool Open(const std::string& path) = 0;
  // 8N1, raw, no flow control, DTR and RTS off, at `baud`. False when the
  // driver refuses the settings or holds a rate other than the one asked
  // for; LastOpenFailure then says why.
  [[nodiscard]] virtual bool Configure(int baud) = 0;
  // Why the last Open or Configure failed; cause kNone after one that
  // succeeded.
  [[nodiscard]] virtual const OpenFailure& LastOpenFailure() const = 0;
  [[nodiscard]] virtual bool IsOpen() const = 0;
  // False for an open FIFO, a stand-in for a line that passes bytes at no
  // rate: Configure fails on it, and that is no reason to refuse it.
  [[nodiscard]] virtual bool IsTerminal() const = 0;
  virtual void Close() = 0;

  // Bytes waiting to be read; -1 when the device cannot be asked (gone).
  [[nodiscard]] virtual int BytesWaiting() = 0;
  // Drops what is waiting. Nothing to report: what could not be dropped is
  // read and framed like any other noise.
  virtual void DiscardInput() = 0;
  // Up to n bytes that are already waiting, never blocking; the count read,
  // 0 on failure.
  [[nodiscard]] virtual int Read(void* buf, int n) = 0;
  // All n bytes, or fewer when the device is gone or stalls; the count
  // written.
  [[nodiscard]] virtual int Write(const void* buf, int n) = 0;
  // Set by the first Read, Write, BytesWaiting or Wait that found the
  // device gone; cleared by Open and Close.
  [[nodiscard]] virtual PortLoss Lost() const = 0;
  // The rate the driver holds, or -1 when it cannot tell.
  [[nodiscard]] virtual int Rate() const = 0;

  // Sleeps until bytes wait (when `watchPort` and the port is open), a
  // Kick comes, or `ms` pass (-1: no limit); takes the kick. A port that
  // hung up reports it at once, every time, even with bytes said to wait:
  // those were lost with the device.
  [[nodiscard]] virtual Woke Wait(bool watchPort, int ms) = 0;
  // Any thread: ends the Wait under way, or the next one. Kicks not yet
  // taken count as one.
  virtual void Kick() = 0;
};

// The system's own serial port: termios on POSIX, the communications API on
// Windows.
std::unique_ptr<Port> MakeSerialPort();

// A driver that can only approximate a rate holds the nearest it can make
// (cp210x, ftdi_sio do); within a fiftieth, the margin the kernel itself
// calls close enough, both ends of the line still understand each other.
// Anything further off (ftdi_sio falls back to 9600 for a rate it cannot
// make at all) is a rate not applied.
[[nodiscard]] bool HoldsRate(int asked, int held);

}  // namespace tw::platform
