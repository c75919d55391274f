#include <windows.h>
#include <io.h>

#include "cli/terminal.h"

namespace tw::cli {

TerminalSize SizeOf(std::FILE* out) {
  const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(out)));
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (h == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(h, &info)) return {};
  return {info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1};
}

// A write to a closed pipe fails there; nothing ends the program.
void KeepWritingWhenReaderGoes() {}

}  // namespace tw::cli
