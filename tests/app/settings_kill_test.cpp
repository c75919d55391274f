// The settings file survives a program killed while it saves: another process
// saves generation after generation and is killed at a random moment, a
// hundred times over; every start afterwards finds one whole generation, the
// one it had before or a newer one, never parts of two.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "settings_generation.h"

namespace {

using tw::test::TempDir;

constexpr int kRounds = 100;
// Once loaded, the saver saves without a pause; a save takes a few ms (it
// syncs the file and the folder), so kills within this time after it says
// so land in every part of one save or another.
constexpr int kLatestKillMs = 20;

// A start as the program makes one, without the close that would save again.
struct Start {
  std::vector<std::string> errors;
  long generation = -1;
  std::vector<std::string> wrong;

  explicit Start(const std::string& path) {
    tw::app::TForm1 form(tw::app::Environment{
        .postToGui = [](std::function<void()>) {},
        .listPorts = [] { return tw::test::GenerationPorts(); },
        .settingsPath = path,
    });
    form.OnShowError = [&](const std::string& m) { errors.push_back(m); };
    form.Guard([&] { form.FormCreate(); });
    generation = tw::test::RestoredGeneration(form, wrong);
  }
};

// Runs the saver and waits until it has loaded and saves; false if it never
// gets there.
bool StartSaver(const std::string& path, long firstGeneration, pid_t& pid) {
  const std::string first = std::to_string(firstGeneration);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    execl(TW_SETTINGS_SAVER, TW_SETTINGS_SAVER, path.c_str(), first.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  pollfd p{out[0], POLLIN, 0};
  char said[16] = {};
  const bool saving = pid > 0 && poll(&p, 1, 10000) == 1 && read(out[0], said, sizeof said - 1) > 0 &&
                      std::string(said).starts_with("saving");
  close(out[0]);
  return saving;
}

// The temporary file as it stands, to tell whether a save touched it.
struct TempState {
  bool exists = false;
  timespec modified{};
  off_t size = 0;

  explicit TempState(const std::string& path) {
    struct stat st {};
    exists = stat(path.c_str(), &st) == 0;
    modified = st.st_mtim;
    size = st.st_size;
  }
  bool operator==(const TempState& o) const {
    return exists == o.exists && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           size == o.size;
  }
};

TEST(SettingsKill, EveryStartAfterAKillDuringASaveFindsOneWholeGeneration) {
  TempDir dir;
  const std::string folder = dir.Path() + "/tarnwick";
  const std::string path = folder + "/settings";
  // The store writes the new file beside the old one and renames it over.
  const std::string temp = path + ".new";
  {
    tw::app::TForm1 form(tw::app::Environment{
        .postToGui = [](std::function<void()>) {},
        .listPorts = [] { return tw::test::GenerationPorts(); },
        .settingsPath = path,
    });
    form.FormCreate();
    tw::test::ApplyGeneration(form, 0);
    form.SaveSettings();
  }

  const unsigned seed = std::random_device{}();
  RecordProperty("seed", std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayUs(0, kLatestKillMs * 1000);
  long generation = Start(path).generation;
  ASSERT_EQ(generation, 0);
  int midSave = 0, advanced = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
    const TempState before(temp);
    pid_t saver = -1;
    const bool saving = StartSaver(path, generation + 1, saver);
    ASSERT_GT(saver, 0);
    EXPECT_TRUE(saving) << "the saver did not get to its saving loop";
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    kill(saver, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(saver, &status, 0), saver);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the saver ended by itself, status " << status << ": it failed to load or to save";
    const TempState after(temp);
    if (after.exists && !(after == before)) ++midSave;

    const Start start(path);
    EXPECT_TRUE(start.errors.empty()) << start.errors.front();
    EXPECT_TRUE(start.wrong.empty()) << "generation " << start.generation << " mixed with other values: "
                                     << ::testing::PrintToString(start.wrong);
    EXPECT_GE(start.generation, generation) << "an older generation came back";
    if (start.generation > generation) ++advanced;
    generation = std::max(generation, start.generation);

    // One temporary file at most, reused by every save: kills leave no litter.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      EXPECT_TRUE(entry.path() == path || entry.path() == temp) << "left in the folder: " << entry.path();
    }
    if (HasFailure()) break;
  }
  RecordProperty("kills_during_a_save", midSave);
  RecordProperty("kills_after_a_newer_save", advanced);
  std::printf("[ figure   ] %d kills: %d during a save (its temporary file written to), %d after a newer whole save; "
              "last generation %ld\n",
              kRounds, midSave, advanced, generation);
  std::fflush(stdout);
  // The random moments must have hit saves, or the loop tested nothing.
  EXPECT_GE(midSave, kRounds / 4);
  EXPECT_GE(advanced, kRounds / 4);
}

}  // namespace
