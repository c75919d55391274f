// Other processes for tests and benchmarks: a program started with its
// output in files, one that holds a port under a name of its own, and work
// done as another user, with its answer handed back. Each is ended by its
// own PID only: other tests may run beside it.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct rusage;

namespace tw::test {

// The unprivileged user root's tests run things as.
inline constexpr int kNobody = 65534;

// Leaves root's groups behind as well: a child of root still has them, and
// they may open doors the test wants shut. The change of user makes the
// process undumpable, which gives its /proc entries to root; a program the
// user started would be the user's, so it is made dumpable again.
inline bool BecomeUser(int uid) {
  return ::setgroups(0, nullptr) == 0 && ::setgid(gid_t(uid)) == 0 && ::setuid(uid_t(uid)) == 0 &&
         ::prctl(PR_SET_DUMPABLE, 1) == 0;
}

// A program started at once with its standard output and error in files.
// Gone with its owner: killed if still running.
class ChildProcess {
 public:
  struct Output {
    std::string out, err;
    // The error file is appended to, so a program started again keeps
    // what it said in its first life.
    bool appendErr = false;
  };
  // argv[0] is the program's path; `env` ("NAME=value") is added to this
  // process's environment. Started() says whether it could be started.
  ChildProcess(std::vector<std::string> argv, const Output& output, const std::vector<std::string>& env = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0 || status_; }
  int Pid() const { return int(pid_); }
  // True while it has not ended; reaps it when it has.
  bool Running();
  void Signal(int signal);
  // Waits up to `limit` for it to end: its exit status, 128 + the signal
  // when a signal ended it, nullopt when it is still running (or never
  // started). `usage`, when given, gets its resource use once it ended.
  std::optional<int> Wait(std::chrono::milliseconds limit, struct rusage* usage = nullptr);
  // SIGTERM, then SIGKILL when it has not ended within `grace`; its status
  // as Wait gives it, nullopt when it took the SIGKILL.
  std::optional<int> Stop(std::chrono::milliseconds grace = std::chrono::seconds(15));

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A process named `name` (its comm, as ps and /proc show it) that runs
// `hold`, as `uid` when given, and then waits to be killed. Holds() says
// whether `hold` succeeded.
class HoldingProcess {
 public:
  HoldingProcess(const char* name, std::optional<int> uid, const std::function<bool()>& hold) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::prctl(PR_SET_NAME, name);
      const char ok = (!uid || BecomeUser(*uid)) && hold() ? 1 : 0;
      (void)!::write(ready[1], &ok, 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    if (pid_ > 0 && ::read(ready[0], &ok, 1) == 1) holds_ = ok == 1;
    ::close(ready[0]);
  }
  ~HoldingProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  HoldingProcess(const HoldingProcess&) = delete;
  HoldingProcess& operator=(const HoldingProcess&) = delete;

  int Pid() const { return int(pid_); }
  bool Holds() const { return holds_; }

 private:
  pid_t pid_ = -1;
  bool holds_ = false;
};

// Runs `work` in a child, as `uid` when given, and returns the text it
// returned; nullopt when the child could not become that user or died.
inline std::optional<std::string> RunInChild(std::optional<int> uid, const std::function<std::string()>& work) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    if (uid && !BecomeUser(*uid)) ::_exit(2);
    const std::string text = work();
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t w = ::write(out[1], text.data() + done, text.size() - done);
      if (w <= 0) ::_exit(3);
      done += std::size_t(w);
    }
    ::_exit(0);  // no destructors of the parent's objects, no second test report
  }
  ::close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

}  // namespace tw::test
