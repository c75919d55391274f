#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <string.h>
#include <sys/resource.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace tw::test {
namespace {

int StatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// This process's environment with `env` laid over it.
std::vector<std::string> Environment(const std::vector<std::string>& env) {
  std::vector<std::string> all = env;
  for (char** e = environ; *e; ++e) {
    const char* eq = strchr(*e, '=');
    const std::size_t nameLength = eq ? std::size_t(eq - *e) : strlen(*e);
    bool replaced = false;
    for (const std::string& mine : env) replaced |= mine.compare(0, nameLength + 1, *e, nameLength + 1) == 0;
    if (!replaced) all.emplace_back(*e);
  }
  return all;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, const Output& output, const std::vector<std::string>& env) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, output.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, output.err.c_str(),
                                   O_WRONLY | O_CREAT | (output.appendErr ? O_APPEND : O_TRUNC), 0600);
  std::vector<std::string> environment = Environment(env);
  std::vector<char*> args = Pointers(argv), envp = Pointers(environment);
  if (argv.empty() || posix_spawn(&pid_, argv[0].c_str(), &files, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&files);
}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

bool ChildProcess::Running() { return pid_ > 0 && !Wait(std::chrono::milliseconds(0)); }

void ChildProcess::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit, struct rusage* usage) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (pid_ > 0) {
    int status = 0;
    struct rusage used {};
    const pid_t got = ::wait4(pid_, &status, WNOHANG, &used);
    if (got == pid_ || (got < 0 && errno != EINTR)) {
      if (got == pid_) status_ = StatusOf(status);
      if (usage) *usage = used;
      pid_ = -1;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return status_;
}

std::optional<int> ChildProcess::Stop(std::chrono::milliseconds grace) {
  if (pid_ <= 0) return status_;
  Signal(SIGTERM);
  if (auto status = Wait(grace)) return status;
  Signal(SIGKILL);
  Wait(std::chrono::hours(1));
  return std::nullopt;
}

}  // namespace tw::test
