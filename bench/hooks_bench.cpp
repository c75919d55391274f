// What the desktop hooks cost outside the test modes: Tarnwick's window runs
// on an X server of the bench's own while another client floods a window of
// its own with 10,000 pointer movements and 2,000 key presses (XTEST). The
// CPU of this process (all threads) over the flood is measured once with the
// hooks capturing the desktop and once with no hooks at all.
//
//   bench_hooks            prints both figures and the cost per 100 events
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/main_form.h"
#include "qtview/desktop_hooks.h"
#include "qtview/gui_thread.h"
#include "qtview/main_window.h"
#include "private_runtime.h"
#include "process_kit.h"
#include "xvfb.h"

extern char** environ;

// In hooks_flood.cpp, apart from Qt: Xlib's macros clash with its names.
int Flood(int moves, int keys);

namespace {

constexpr int kMoves = 10000;
constexpr int kKeys = 2000;

void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
}

// CPU of this process while the flood runs and until its events are handled.
double Measure(const char* self, bool hooksOn) {
  std::unique_ptr<tw::qt::DesktopHooks> hooks;
  if (hooksOn) hooks = std::make_unique<tw::qt::DesktopHooks>();
  tw::app::TForm1 form(tw::app::Environment{.postToGui = tw::qt::RunOnGuiThread,
                                            .listPorts = [] { return std::vector<std::string>{}; },
                                            .settingsPath = "/dev/null/none",
                                            .hooks = hooks.get()});
  tw::qt::MainWindow window(form);
  form.Guard([&] { form.FormCreate(); });
  window.show();
  Pump(500);

  const double before = tw::bench::ProcessCpuSeconds();
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>(self), const_cast<char*>("--flood"), nullptr};
  if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) Pump(20);
  // Until the capture has handed over everything and the window handled it.
  std::uint64_t seen = hooks ? hooks->CapturedEvents() : 0;
  for (int quiet = 0; quiet < 10;) {
    Pump(50);
    const std::uint64_t now = hooks ? hooks->CapturedEvents() : 0;
    quiet = now == seen ? quiet + 1 : 0;
    seen = now;
  }
  const double cpu = tw::bench::ProcessCpuSeconds() - before;
  if (hooks) std::printf("  events captured: %llu\n", static_cast<unsigned long long>(seen));
  form.Guard([&] { form.FormDestroy(); });
  return cpu;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--flood") == 0) return Flood(kMoves, kKeys);
  tw::test::PrivateRuntimeDir runtime;
  tw::test::Xvfb server;
  if (server.Name().empty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  setenv("DISPLAY", server.Name().c_str(), 1);
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  const int events = kMoves + 2 * kKeys;
  // The idle part (the poll of the event loop over the same time) is the
  // same in both runs; the difference is the hooks'.
  const double off = Measure(argv[0], false);
  const double on = Measure(argv[0], true);
  std::printf("flood: %d pointer movements, %d key presses and releases to another window\n", kMoves, 2 * kKeys);
  std::printf("CPU without hooks:   %7.1f ms\n", off * 1e3);
  std::printf("CPU with capture on: %7.1f ms\n", on * 1e3);
  std::printf("hooks' cost: %.3f ms per 100 events (goal: under 1 ms)\n", (on - off) * 1e3 * 100 / events);
  return 0;
}
