// SIGINT, SIGTERM and SIGHUP through a self-pipe into a QSocketNotifier:
// the handler only writes a byte, which is all a handler may safely do.
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QWidget>
#include <csignal>

#include "qtview/quit_signals.h"

namespace tw::qt {
namespace {

int quitPipe[2] = {-1, -1};

void OnQuitSignal(int) {
  char c = 1;
  (void)!::write(quitPipe[0], &c, 1);
}

}  // namespace

std::shared_ptr<void> CloseOnQuitRequest(QWidget& window) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, quitPipe) != 0) return nullptr;
  auto notifier = std::make_shared<QSocketNotifier>(quitPipe[1], QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated, [&window] { window.close(); });
  std::signal(SIGINT, OnQuitSignal);
  std::signal(SIGTERM, OnQuitSignal);
  std::signal(SIGHUP, OnQuitSignal);
  return notifier;
}

}  // namespace tw::qt
