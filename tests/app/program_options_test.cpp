// The window program answers --help and --version on standard output without
// a display: it must not try to start the window for them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/captions.h"
#include "app_fixture.h"

extern char** environ;

namespace {

struct Ran {
  int status = -1;
  std::string out, err;
};

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The program with nothing that names a display or a Qt platform.
Ran RunWithoutDisplay(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM") env.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = TW_TARNWICK_EXE;
  std::vector<std::string> words = args;
  std::vector<char*> argv{exe.data()};
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const std::string out = dir + "/out", err = dir + "/err";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Ran r;
  pid_t pid = -1;
  int status = 0;
  if (posix_spawn(&pid, exe.c_str(), &files, nullptr, argv.data(), envp.data()) == 0 && waitpid(pid, &status, 0) == pid)
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  posix_spawn_file_actions_destroy(&files);
  r.out = ReadWhole(out);
  r.err = ReadWhole(err);
  return r;
}

TEST(ProgramOptions, HelpAndVersionAnswerWithoutADisplay) {
  const std::string version = "tarnwick " + tw::app::ProgramVersion() + "\n";
  ASSERT_NE(version, "tarnwick \n") << "the window's title carries no version";
  const struct {
    const char* arg;
    std::string firstLine;
  } cases[] = {
      {"--help", "usage: tarnwick [Qt options]\n"},
      {"-h", "usage: tarnwick [Qt options]\n"},
      {"--version", version},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    tw::test::TempDir dir;
    const Ran r = RunWithoutDisplay(dir.Path(), {c.arg});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), c.firstLine) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

// Said before any window could be shown: a mistyped model must not start
// Tarnwick as if no module were simulated.
TEST(ProgramOptions, SimulatingAModelThatIsNotThereSaysWhichThereAreAndExitsWithTwo) {
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"--simulate", "QM-99"}, "tarnwick: --simulate: no such model: QM-99"},
      {{"--simulate=qm-31d"}, "tarnwick: --simulate: no such model: qm-31d"},
      {{"--simulate"}, "tarnwick: --simulate needs a model"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    tw::test::TempDir dir;
    const Ran r = RunWithoutDisplay(dir.Path(), c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.rfind(c.said, 0), 0u) << r.err;
    for (const char* model : {"QM-31D", "QM-32D", "QM-31", "QM-32", "RZT-70", "VX-15", "VX-60"})
      EXPECT_NE(r.err.find(model), std::string::npos) << model << " not named in: " << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
