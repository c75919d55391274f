// Starts the main form on a settings file, then saves the form's settings
// over and over, each time as the next generation, the way the form saves
// them when it closes; settings_kill_test kills it in the middle.
//
// usage: settings_saver SETTINGS_PATH FIRST_GENERATION
// Says "saving" on stdout once it has loaded; ends by itself after a few
// seconds, and with its parent.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main_form.h"
#include "settings_generation.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: settings_saver SETTINGS_PATH FIRST_GENERATION\n");
    return 2;
  }
  // A test that dies before its kill must not leave us saving.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1) return 2;

  tw::app::TForm1 form(tw::app::Environment{
      .postToGui = [](std::function<void()>) {},
      .listPorts = [] { return tw::test::GenerationPorts(); },
      .settingsPath = argv[1],
  });
  bool failed = false;
  form.OnShowError = [&](const std::string& m) {
    std::fprintf(stderr, "settings_saver: %s\n", m.c_str());
    failed = true;
  };
  form.Guard([&] { form.FormCreate(); });
  if (failed) return 3;
  // Loaded: from here on every moment is one inside the saving loop.
  std::printf("saving\n");
  std::fflush(stdout);

  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (long g = std::atol(argv[2]); std::chrono::steady_clock::now() < end; ++g) {
    tw::test::ApplyGeneration(form, g);
    form.Guard([&] { form.SaveSettings(); });
    if (failed) return 4;
  }
  return 0;
}
