#include "platform/serial_port_win.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace tw::platform {
namespace {

// A WaitCommEvent that ends with nothing to read (Wine's does, with an empty
// mask) is armed again only after this pause, so a port that keeps waking
// with nothing costs a few wake-ups a second, not a core.
constexpr DWORD kEmptyWakePauseMs = 10;

using Clock = std::chrono::steady_clock;

DWORD Remaining(Clock::time_point deadline, int ms) {
  if (ms < 0) return INFINITE;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? DWORD(left) : 0;
}

}  // namespace

std::unique_ptr<Port> MakeSerialPort() { return std::make_unique<SerialPort>(); }

DCB DcbFor(const DCB& current, int baud) {
  DCB d = current;
  d.DCBlength = sizeof d;
  d.BaudRate = DWORD(baud);
  d.ByteSize = 8;
  d.Parity = NOPARITY;
  d.StopBits = ONESTOPBIT;
  d.fBinary = TRUE;
  d.fParity = FALSE;
  d.fOutxCtsFlow = FALSE;
  d.fOutxDsrFlow = FALSE;
  d.fDtrControl = DTR_CONTROL_DISABLE;
  d.fDsrSensitivity = FALSE;
  d.fTXContinueOnXoff = TRUE;
  d.fOutX = FALSE;
  d.fInX = FALSE;
  d.fErrorChar = FALSE;
  d.fNull = FALSE;  // a module's zero bytes reach the log
  d.fRtsControl = RTS_CONTROL_DISABLE;
  // Left on, a framing error would fail every read until ClearCommError.
  d.fAbortOnError = FALSE;
  return d;
}

std::string DeviceNameOf(const std::string& port) {
  if (port.rfind("\\\\.\\", 0) == 0) return port;
  return "\\\\.\\" + port;
}

std::string ClaimNameOf(const std::string& port) {
  std::string name = port.rfind("\\\\.\\", 0) == 0 ? port.substr(4) : port;
  for (char& ch : name) ch = char(::toupper(static_cast<unsigned char>(ch)));
  return "Global\\Tarnwick.port." + name;
}

SerialPort::SerialPort()
    : kick_(::CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      commEvent_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      ioEvent_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

SerialPort::~SerialPort() {
  Close();
  for (HANDLE h : {kick_, commEvent_, ioEvent_}) {
    if (h) ::CloseHandle(h);
  }
}

bool SerialPort::Open(const std::string& path) {
  failure_ = {};
  if (IsOpen() || path.empty()) return false;
  // Claimed before the port is opened: opening a real device may already
  // move its modem lines under the holder's feet. The claim is an object
  // that exists while anyone holds it; whoever finds it there is second.
  HANDLE claim = ::CreateEventA(nullptr, TRUE, FALSE, ClaimNameOf(path).c_str());
  if (claim && ::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(claim);
    failure_ = DiagnoseOpenError(path, ERROR_SHARING_VIOLATION);
    return false;
  }
  // No sharing: a second opener, here or in any other program, is refused.
  HANDLE h = ::CreateFileA(DeviceNameOf(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    failure_ = DiagnoseOpenError(path, int(::GetLastError()));
    if (claim) ::CloseHandle(claim);
    return false;
  }
  // A file or NUL would swallow the commands and never answer.
  DCB probe{};
  probe.DCBlength = sizeof probe;
  if (::GetFileType(h) != FILE_TYPE_CHAR || !::GetCommState(h, &probe)) {
    ::CloseHandle(h);
    if (claim) ::CloseHandle(claim);
    failure_.cause = OpenFailure::Cause::kNotAPort;
    return false;
  }
  handle_ = h;
  claim_ = claim;
  lost_ = {};
  if (!::SetCommMask(h, EV_RXCHAR) || !SetTimeouts()) {
    const DWORD error = ::GetLastError();
    Close();
    failure_ = DiagnoseOpenError(path, int(error));
    return false;
  }
  return true;
}

// Reads return at once with what waits; a write gives up after the stall
// limit, as the POSIX port does.
bool SerialPort::SetTimeouts() {
  COMMTIMEOUTS t{};
  t.ReadIntervalTimeout = MAXDWORD;
  t.ReadTotalTimeoutMultiplier = 0;
  t.ReadTotalTimeoutConstant = 0;
  t.WriteTotalTimeoutMultiplier = 0;
  t.WriteTotalTimeoutConstant = DWORD(stallMs_);
  return ::SetCommTimeouts(handle_, &t) != 0;
}

bool SerialPort::Configure(int baud) {
  if (!IsOpen()) return false;
  failure_ = {};
  if (baud <= 0) {
    failure_ = {.cause = OpenFailure::Cause::kOther, .error = ERROR_INVALID_PARAMETER};
    return false;
  }
  DCB current{};
  current.DCBlength = sizeof current;
  if (!::GetCommState(handle_, &current)) {
    failure_ = {.cause = OpenFailure::Cause::kOther, .error = int(::GetLastError())};
    return false;
  }
  DCB wanted = DcbFor(current, baud);
  DWORD error = 0;
  if (!::SetCommState(handle_, &wanted)) error = ::GetLastError();
  // A driver may take a rate it cannot make and hold another: only what it
  // reads back counts.
  DCB held{};
  held.DCBlength = sizeof held;
  if (!error && (!::GetCommState(handle_, &held) || !HoldsRate(baud, int(held.BaudRate)))) {
    error = ERROR_INVALID_PARAMETER;
  }
  // The DCB already holds both lines low where the driver has them; a line
  // without modem control answers ERROR_NOT_SUPPORTED, which is fine, so
  // the results go unchecked.
  ::EscapeCommFunction(handle_, CLRDTR);
  ::EscapeCommFunction(handle_, CLRRTS);
  if (!error && !SetTimeouts()) error = ::GetLastError();
  if (!error) return true;
  failure_ = {.cause = OpenFailure::Cause::kOther, .error = int(error)};
  return false;
}

int SerialPort::BytesWaiting() {
  if (!IsOpen()) return -1;
  DWORD errors = 0;
  COMSTAT status{};
  if (!::ClearCommError(handle_, &errors, &status)) {
    Lose(PortLoss::Sign::kReadFailed, ::GetLastError());
    return -1;
  }
  return int(std::min<DWORD>(status.cbInQue, 0x7fffffff));
}

void SerialPort::DiscardInput() {
  if (IsOpen()) ::PurgeComm(handle_, PURGE_RXCLEAR);
}

int SerialPort::Rate() const {
  if (!IsOpen()) return -1;
  DCB d{};
  d.DCBlength = sizeof d;
  return ::GetCommState(handle_, &d) ? int(d.BaudRate) : -1;
}

int SerialPort::Read(void* buf, int n) {
  if (!IsOpen() || n <= 0) return 0;
  OVERLAPPED o{};
  o.hEvent = ioEvent_;
  ::ResetEvent(ioEvent_);
  DWORD got = 0;
  // With the time-outs set, a read completes at once with what waits.
  if (!::ReadFile(handle_, buf, DWORD(n), &got, &o)) {
    if (::GetLastError() != ERROR_IO_PENDING || !::GetOverlappedResult(handle_, &o, &got, TRUE)) {
      Lose(PortLoss::Sign::kReadFailed, ::GetLastError());
      return 0;
    }
  }
  return int(got);
}

int SerialPort::Write(const void* buf, int n) {
  if (!IsOpen() || n <= 0) return 0;
  const auto* p = static_cast<const std::uint8_t*>(buf);
  int done = 0;
  while (done < n) {
    OVERLAPPED o{};
    o.hEvent = ioEvent_;
    ::ResetEvent(ioEvent_);
    DWORD wrote = 0;
    if (!::WriteFile(handle_, p + done, DWORD(n - done), &wrote, &o)) {
      if (::GetLastError() != ERROR_IO_PENDING || !::GetOverlappedResult(handle_, &o, &wrote, TRUE)) {
        Lose(PortLoss::Sign::kWriteFailed, ::GetLastError());
        break;
      }
    }
    // Nothing taken in the whole write time-out: a stalled line, which
    // may only be slow, so the port stays.
    if (wrote == 0) break;
    done += int(wrote);
  }
  return done;
}

Port::Woke SerialPort::Wait(bool watchPort, int ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
  if (!watchPort || !IsOpen()) {
    return ::WaitForSingleObject(kick_, ms < 0 ? INFINITE : DWORD(ms)) == WAIT_OBJECT_0 ? Woke::Kick : Woke::Timeout;
  }
  for (;;) {
    const int waiting = BytesWaiting();
    if (waiting < 0) return Woke::HungUp;
    if (waiting > 0) return Woke::Readable;
    if (!commWaitPending_) {
      commWait_ = {};
      commWait_.hEvent = commEvent_;
      ::ResetEvent(commEvent_);
      if (::WaitCommEvent(handle_, &commMask_, &commWait_)) {
        ::SetEvent(commEvent_);  // it ended at once: look again below
      } else if (::GetLastError() != ERROR_IO_PENDING) {
        // No event to wait on: look again after a short sleep.
        if (::WaitForSingleObject(kick_, std::min<DWORD>(kEmptyWakePauseMs, Remaining(deadline, ms))) ==
            WAIT_OBJECT_0) {
          return Woke::Kick;
        }
        if (Remaining(deadline, ms) == 0) return Woke::Timeout;
        continue;
      }
      commWaitPending_ = true;
    }
    const HANDLE events[2] = {kick_, commEvent_};
    const DWORD r = ::WaitForMultipleObjects(2, events, FALSE, Remaining(deadline, ms));
    if (r == WAIT_OBJECT_0) return Woke::Kick;
    if (r != WAIT_OBJECT_0 + 1) return Woke::Timeout;
    DWORD ignored = 0;
    ::GetOverlappedResult(handle_, &commWait_, &ignored, FALSE);
    commWaitPending_ = false;
    const int now = BytesWaiting();
    if (now < 0) return Woke::HungUp;
    if (now > 0) return Woke::Readable;
    if (::WaitForSingleObject(kick_, std::min<DWORD>(kEmptyWakePauseMs, Remaining(deadline, ms))) == WAIT_OBJECT_0) {
      return Woke::Kick;
    }
    if (Remaining(deadline, ms) == 0) return Woke::Timeout;
  }
}

void SerialPort::Kick() {
  if (kick_) ::SetEvent(kick_);
}

void SerialPort::EndCommWait() {
  if (!commWaitPending_) return;
  // Setting the mask again ends a pending wait; a port that is gone may not
  // take it, and then cancelling does.
  if (!::SetCommMask(handle_, EV_RXCHAR)) ::CancelIoEx(handle_, &commWait_);
  DWORD ignored = 0;
  if (::WaitForSingleObject(commEvent_, 1000) == WAIT_OBJECT_0) {
    ::GetOverlappedResult(handle_, &commWait_, &ignored, FALSE);
  }
  commWaitPending_ = false;
}

void SerialPort::Close() {
  if (!IsOpen()) return;
  EndCommWait();
  ::CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  if (claim_) ::CloseHandle(claim_);
  claim_ = nullptr;
  lost_ = {};
}

}  // namespace tw::platform
