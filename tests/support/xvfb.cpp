#include "xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

extern char** environ;

namespace tw::test {
namespace {

// Xvfb writes its display number to this descriptor once it accepts connections.
constexpr int kChildDisplayFd = 3;
// Covers a loaded machine; a server that has not come up by then is not coming.
constexpr int kStartWaitMs = 20000;

}  // namespace

bool Xvfb::Available() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && ::access((std::filesystem::path(dir) / "Xvfb").c_str(), X_OK) == 0) return true;
  }
  return false;
}

Xvfb::Xvfb(const std::vector<std::string>& extraArgs) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  // The write end must not already sit on the child's number, or the dup2 below would leave it close-on-exec.
  int writeEnd = ::fcntl(fds[1], F_DUPFD_CLOEXEC, kChildDisplayFd + 1);
  ::close(fds[1]);

  std::vector<std::string> args{
      "Xvfb", "-displayfd", std::to_string(kChildDisplayFd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, writeEnd, kChildDisplayFd);
  // Its keymap compiler's warnings are no news to a test.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const bool spawned = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(writeEnd);
  if (!spawned) {
    pid_ = -1;
    ::close(fds[0]);
    return;
  }

  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c = 0;
  while (::poll(&p, 1, kStartWaitMs) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (c == '\n' && !number.empty()) {
    name_ = ":" + number;
  } else {
    Kill();
  }
}

void Xvfb::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace tw::test
