// An open the port tests attempt from another process.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/serial_port.h"

namespace tw::test {

// Opens `path` in a child process, as that user when `uid` is given, with lock
// files in `lockDirs` when given (the system's otherwise); true when it could.
inline bool OpenInChild(const std::string& path, std::optional<int> uid = std::nullopt,
                        std::optional<std::vector<std::string>> lockDirs = std::nullopt) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (uid && !BecomeUser(*uid)) ::_exit(2);
    platform::SerialPort port = lockDirs ? platform::SerialPort(*lockDirs) : platform::SerialPort();
    const bool ok = port.Open(path);
    port.Close();  // _exit skips destructors
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tw::test
