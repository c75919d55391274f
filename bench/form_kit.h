// What the benchmarks that drive the main form share beyond the test kit: a
// Qt application that needs no display.
#pragma once

#include <stdlib.h>

#include "temp_dir.h"

namespace tw::bench {

// Before the QApplication: offscreen unless QT_QPA_PLATFORM says otherwise,
// and `runtime` as the runtime directory if there is none, since Qt would
// make one in /tmp and leave it there.
inline void PrepareOffscreen(const test::TempDir& runtime) {
  auto unset = [](const char* name) {
    const char* v = getenv(name);
    return v == nullptr || *v == '\0';
  };
  if (unset("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (unset("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
}

}  // namespace tw::bench
