// A runtime directory of the test process's own, removed when it ends.
//
// Simulators publish their ports there and the port list reads them from
// there, and Qt keeps its sockets there; a test process that used the
// user's (or /tmp's shared default) would see other processes' ports and
// leave files behind.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace tw::test {

class PrivateRuntimeDir {
 public:
  PrivateRuntimeDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarnwick-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) {
      path_ = tmpl;
      ::setenv("XDG_RUNTIME_DIR", tmpl.c_str(), 1);
    }
  }
  ~PrivateRuntimeDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
  PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;
  bool Ok() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace tw::test
