// What the program asks of the terminal it runs in, per system.
#pragma once

#include <cstdio>
#include <string>

namespace tw::cli {

struct TerminalSize {
  int columns = 0, rows = 0;  // 0: unknown
};
TerminalSize SizeOf(std::FILE* out);

// A reader of our output that goes away (| head) must not kill a write
// half-way through a module's configuration.
void KeepWritingWhenReaderGoes();

}  // namespace tw::cli
