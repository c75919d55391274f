// Tarnwick: configure and test Bluetooth serial modules over a serial port.
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/captions.h"
#include "app/main_form.h"
#include "app/simulated_module.h"
#include "qtview/desktop_hooks.h"
#include "qtview/gui_thread.h"
#include "qtview/main_window.h"
#include "qtview/message_boxes.h"
#include "qtview/port_watch.h"
#include "qtview/quit_signals.h"

namespace {

constexpr std::string_view kUsage =
    "usage: tarnwick [Qt options]\n"
    "Configures and tests Bluetooth serial modules over a serial port, in a window.\n"
    "\n"
    "  --help, -h         show this help and exit\n"
    "  --version          show the version and exit\n"
    "  --simulate MODEL   list a module played by Tarnwick itself as the port \"Simulated MODEL\",\n"
    "                     picked with its model, to try every button without a module;\n"
    "                     MODEL as tarnwick-sim --model takes it (QM-31D, VX-60, ...)\n"
    "\n"
    "Qt's own options, such as -display and -platform, are passed on to Qt.\n"
    "tarnwick-cli reads and writes modules without a window.\n";

struct Options {
  std::string simulate;  // the model played in process; none when empty
};

std::string ModelList() {
  std::string list;
  for (const std::string& m : tw::app::SimulatedModels()) list += (list.empty() ? "" : ", ") + m;
  return list;
}

// Answered before Qt starts, so they need no display; nullopt: start the
// window. A bad --simulate ends here too: there is no window to show it in.
std::optional<int> TakeOwnOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--simulate" || arg.starts_with("--simulate=")) {
      if (arg == "--simulate" && i + 1 == argc) {
        std::fprintf(stderr, "tarnwick: --simulate needs a model: %s\n", ModelList().c_str());
        return 2;
      }
      options.simulate = arg == "--simulate" ? argv[++i] : std::string(arg.substr(arg.find('=') + 1));
      if (std::ranges::count(tw::app::SimulatedModels(), options.simulate) == 0) {
        std::fprintf(stderr, "tarnwick: --simulate: no such model: %s (there are %s)\n", options.simulate.c_str(),
                     ModelList().c_str());
        return 2;
      }
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage.data(), stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("tarnwick %s\n", tw::app::ProgramVersion().c_str());
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const std::optional<int> status = TakeOwnOptions(argc, argv, options)) return *status;
  // Beyond ours, the command line is Qt's.
  QApplication application(argc, argv);

  // Before the form, which unhooks as it goes.
  tw::qt::DesktopHooks hooks;
  tw::app::Environment env{.postToGui = tw::qt::RunOnGuiThread, .watchPorts = tw::qt::WatchPorts, .hooks = &hooks};
  if (!options.simulate.empty()) env = *tw::app::WithSimulatedModule(std::move(env), options.simulate);
  tw::app::TForm1 form(std::move(env));
  tw::qt::MainWindow window(form);
  tw::qt::InstallMessageBoxes(form, &window);
  form.Guard([&] { form.FormCreate(); });
  if (!options.simulate.empty()) form.Guard([&] { tw::app::PickSimulatedModule(form, options.simulate); });
  QApplication::setApplicationName(tw::qt::kApplicationTitle);

  const std::shared_ptr<void> quitWatch = tw::qt::CloseOnQuitRequest(window);

  window.show();
  try {
    QApplication::exec();
  } catch (const std::exception& e) {
    form.ShowError(e.what());
  } catch (...) {
    form.ShowError({});
  }
  form.Guard([&] { form.FormDestroy(); });
  return 0;
}
