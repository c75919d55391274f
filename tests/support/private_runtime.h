// A runtime directory of the test process's own, removed when it ends.
//
// Simulators publish their ports there and the port list reads them from
// there, and Qt keeps its sockets there; a test process that used the
// user's (or /tmp's shared default) would see other processes' ports and
// leave files behind.
#pragma once

#include <stdlib.h>

#include <string>

#include "temp_dir.h"

namespace tw::test {

class PrivateRuntimeDir {
 public:
  PrivateRuntimeDir() { ::setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1); }
  PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
  PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;
  const std::string& Path() const { return dir_.Path(); }

 private:
  TempDir dir_;
};

}  // namespace tw::test
