#include <windows.h>

#include "platform/open_failure.h"

namespace tw::platform {

OpenFailure HeldBy(int pid, const std::string&) {
  OpenFailure f;
  f.cause = OpenFailure::Cause::kInUse;
  f.error = ERROR_ACCESS_DENIED;
  f.holderPid = pid;
  return f;
}

// Windows names no holder of a port, and a COM port has no permissions a
// user could change: what stops an open is another program or the device.
OpenFailure DiagnoseOpenError(const std::string&, int error, const std::string&) {
  OpenFailure f;
  f.error = error;
  switch (error) {
    case ERROR_ACCESS_DENIED:  // what an exclusive open of a held port gives
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      f.cause = OpenFailure::Cause::kInUse;
      break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
      f.cause = OpenFailure::Cause::kVanished;
      break;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_FUNCTION:
      f.cause = OpenFailure::Cause::kNotAPort;
      break;
    default:
      f.cause = OpenFailure::Cause::kOther;
      break;
  }
  return f;
}

std::string ErrorText(int error) {
  // In English, as the Linux texts are; a system without English texts
  // says it in its own language.
  std::string s;
  for (const DWORD language : {DWORD(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), DWORD(0)}) {
    char* text = nullptr;
    const DWORD n = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        DWORD(error), language, reinterpret_cast<char*>(&text), 0, nullptr);
    if (n && text) s.assign(text, n);
    if (text) ::LocalFree(text);
    if (!s.empty()) break;
  }
  // The system's text ends in a full stop and a line end; ours add their own.
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace tw::platform
