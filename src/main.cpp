// Tarnwick: configure and test Bluetooth serial modules over a serial port.
#include <QApplication>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>

#include "app/captions.h"
#include "app/main_form.h"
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
    "  --help, -h   show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Qt's own options, such as -display and -platform, are passed on to Qt.\n"
    "tarnwick-cli reads and writes modules without a window.\n";

// Answered before Qt starts, so they need no display; nullopt: start the window.
std::optional<int> AnswerInformationOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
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
  if (const std::optional<int> status = AnswerInformationOptions(argc, argv)) return *status;
  // Beyond those two, the command line is Qt's.
  QApplication application(argc, argv);

  // Before the form, which unhooks as it goes.
  tw::qt::DesktopHooks hooks;
  tw::app::TForm1 form(tw::app::Environment{.postToGui = tw::qt::RunOnGuiThread, .watchPorts = tw::qt::WatchPorts, .hooks = &hooks});
  tw::qt::MainWindow window(form);
  tw::qt::InstallMessageBoxes(form, &window);
  form.Guard([&] { form.FormCreate(); });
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
