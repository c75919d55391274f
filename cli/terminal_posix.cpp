#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/terminal.h"

namespace tw::cli {

TerminalSize SizeOf(std::FILE* out) {
  winsize size{};
  if (::ioctl(::fileno(out), TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_col, size.ws_row};
}

void KeepWritingWhenReaderGoes() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace tw::cli
