// A private Xvfb for one test: started on a free display number, killed and waited for at the end, so it leaves
// no socket or lock file behind.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tw::test {

class Xvfb {
 public:
  // True when an Xvfb binary is on PATH.
  static bool Available();

  explicit Xvfb(const std::vector<std::string>& extraArgs = {});
  ~Xvfb() { Kill(); }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // ":N" once the server is ready; empty when it did not start.
  const std::string& Name() const { return name_; }
  pid_t Pid() const { return pid_; }
  // Ends the server with SIGTERM, on which it removes its files, and reaps it. Idempotent.
  void Kill();

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace tw::test
