#include "process_kit.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace tw::test {
namespace {

using Clock = std::chrono::steady_clock;

// Generous: the machine running the tests may be busy.
constexpr auto kStartDeadline = std::chrono::seconds(15);

std::atomic<int> g_serial{0};

pid_t Spawn(const std::string& exe, const std::vector<std::string>& args, const std::string& out, const std::string& err) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> all = {exe};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), &files, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

int StatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

Cli::Cli(const std::string& dir, const std::vector<std::string>& args) {
  const std::string base = dir + "/cli-" + std::to_string(g_serial++);
  out_ = base + ".out";
  err_ = base + ".err";
  pid_ = Spawn(TW_CLI_EXE, args, out_, err_);
}

Cli::~Cli() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

Ran Cli::Wait() {
  Ran r;
  int status = 0;
  if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) r.status = StatusOf(status);
  pid_ = -1;
  r.out = ReadWhole(out_);
  r.err = ReadWhole(err_);
  return r;
}

void Cli::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

Ran RunCli(const std::string& dir, const std::vector<std::string>& args) { return Cli(dir, args).Wait(); }

Sim::Sim(const std::string& dir, const std::string& name, const std::vector<std::string>& args) {
  const std::string link = dir + "/" + name;
  out_ = link + ".out";
  err_ = link + ".err";
  std::vector<std::string> all = args;
  all.insert(all.end(), {"--link", link});
  pid_ = Spawn(TW_SIM_EXE, all, out_, err_);
  const auto end = Clock::now() + kStartDeadline;
  while (pid_ > 0 && Clock::now() < end) {
    const std::string text = ReadWhole(out_);
    if (text == "PORT " + link + "\n") {
      port_ = link;
      return;
    }
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

Sim::~Sim() { Stop(); }

void Sim::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string Sim::Received() const {
  // Lines "hh:mm:ss.mmm RX 41 54 ...".
  std::string bytes;
  std::istringstream lines(Trace());
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 16 || line.compare(12, 4, " RX ") != 0) continue;
    std::istringstream hex(line.substr(16));
    for (std::string pair; hex >> pair;) bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
  }
  return bytes;
}

std::string StateValue(const std::string& stateFile, const std::string& key) {
  std::istringstream lines(ReadWhole(stateFile));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  }
  return "<missing>";
}

}  // namespace tw::test
