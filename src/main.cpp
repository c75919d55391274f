// Tarnwick: configure and test Bluetooth serial modules over a serial port.
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <exception>

#include "app/main_form.h"
#include "platform/qt/desktop_hooks.h"
#include "platform/qt/gui_thread.h"
#include "platform/qt/main_window.h"
#include "platform/qt/message_boxes.h"

namespace {

int quitPipe[2] = {-1, -1};

void OnQuitSignal(int) {
  char c = 1;
  (void)!::write(quitPipe[0], &c, 1);
}

}  // namespace

int main(int argc, char** argv) {
  // The command line is not used.
  QApplication application(argc, argv);

  // Before the form, which unhooks as it goes.
  tw::qt::DesktopHooks hooks;
  tw::app::TForm1 form(tw::app::Environment{.postToGui = tw::qt::RunOnGuiThread, .hooks = &hooks});
  tw::qt::MainWindow window(form);
  tw::qt::InstallMessageBoxes(form, &window);
  form.Guard([&] { form.FormCreate(); });
  QApplication::setApplicationName(tw::qt::kApplicationTitle);

  // Ctrl+C in a terminal, or a session ending, closes the window the way
  // its close button does, so the port is closed and the settings kept.
  std::unique_ptr<QSocketNotifier> quitNotifier;
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, quitPipe) == 0) {
    quitNotifier = std::make_unique<QSocketNotifier>(quitPipe[1], QSocketNotifier::Read);
    QObject::connect(quitNotifier.get(), &QSocketNotifier::activated, [&] { window.close(); });
    std::signal(SIGINT, OnQuitSignal);
    std::signal(SIGTERM, OnQuitSignal);
    std::signal(SIGHUP, OnQuitSignal);
  }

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
