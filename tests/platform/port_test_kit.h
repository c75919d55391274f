// Pieces the port tests share: a scratch directory, and an open attempted by
// another process.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/serial_port.h"

namespace tw::testing {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tw-port-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) path = tmpl;
  }
  ~TempDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);  // a test may have taken write away
    fs::remove_all(path, ec);
  }
};

// Opens `path` in a child process, as that user when `uid` is given, with lock
// files in `lockDirs` when given (the system's otherwise); true when it could.
inline bool OpenInChild(const std::string& path, std::optional<int> uid = std::nullopt,
                        std::optional<std::vector<std::string>> lockDirs = std::nullopt) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (uid && (::setgid(*uid) != 0 || ::setuid(*uid) != 0)) ::_exit(2);
    platform::SerialPort port = lockDirs ? platform::SerialPort(*lockDirs) : platform::SerialPort();
    const bool ok = port.Open(path);
    port.Close();  // _exit skips destructors
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tw::testing
