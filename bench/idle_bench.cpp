// What the whole window costs while nothing happens: the real main window
// (offscreen unless QT_QPA_PLATFORM says otherwise) with its port open on
// tarnwick-sim, measured right after opening and again after a read-all has
// come and gone, so a timer or a batch left running by the traffic shows up.
//
//   bench_idle [SECONDS]   (default 10)
//
// For each dialect and phase: the process's CPU time over the span, and how
// often its threads went to sleep and woke up again (context switches from
// /proc/self/task, the GUI thread apart). Both are zero for a window that
// has nothing to do; the end of the span itself wakes the GUI thread once.
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "qtview/gui_thread.h"
#include "qtview/main_window.h"

#include "form_kit.h"
#include "pick_item.h"
#include "process_kit.h"
#include "sim_process.h"

namespace {

using tw::test::PickItem;
using tw::test::SimProcess;
using tw::test::TempDir;

double CpuMs() { return tw::bench::ProcessCpuSeconds() * 1e3; }

long Switches(const std::filesystem::path& status) {
  std::ifstream in(status);
  std::string line;
  long n = 0;
  while (std::getline(in, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
      n += std::atol(line.c_str() + line.find(':') + 1);
    }
  }
  return n;
}

struct Sample {
  double cpuMs = 0;
  long gui = 0;     // context switches of the GUI thread
  long others = 0;  // and of every other thread together
};

Sample Take() {
  Sample s;
  s.cpuMs = CpuMs();
  const std::string gui = std::to_string(getpid());
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    const long n = Switches(task.path() / "status");
    (task.path().filename() == gui ? s.gui : s.others) += n;
  }
  return s;
}

void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

bool RunUntil(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done() && std::chrono::steady_clock::now() < end) RunFor(5);
  return done();
}

void Print(const char* model, const char* phase, const Sample& a, const Sample& b, double secs) {
  std::printf("%-7s %-16s %12.1f %14.1f %16.1f\n", model, phase, (b.cpuMs - a.cpuMs) / secs * 10,
              (b.gui - a.gui) / secs, (b.others - a.others) / secs);
}

bool Measure(const char* model, int spanMs) {
  TempDir dir;
  // On a link of ours, so that nothing depends on the user's runtime directory.
  SimProcess sim(TW_SIM_PATH, {"--model", model, "--latency", "0", "--link", dir.Path() + "/sim-port"}, dir.Path());
  if (!sim.Started()) throw std::runtime_error(sim.Failure());
  tw::app::TForm1 form(tw::app::Environment{
      .postToGui = tw::qt::RunOnGuiThread,
      .listPorts = [&sim] { return std::vector<std::string>{sim.Port()}; },
      .settingsPath = dir.Path() + "/settings",
  });
  tw::qt::MainWindow window(form);
  form.OnShowMessage = [](const std::string& m) { std::fprintf(stderr, "message: %s\n", m.c_str()); };
  form.OnShowError = [](const std::string& m) { std::fprintf(stderr, "error: %s\n", m.c_str()); };
  form.FormCreate();
  window.show();

  PickItem(*form.ComboBoxModelNo, model);
  PickItem(*form.ComboBoxBaudrate, "115200");
  form.ComboBoxUartPort->SetText(sim.Port());
  form.ButtonOpenPortClick();
  bool ok = form.PortOpen();
  if (!ok) std::fprintf(stderr, "%s: cannot open %s\n", model, sim.Port().c_str());

  const double secs = spanMs / 1000.0;
  if (ok) {
    RunFor(1000);  // the window's first paints and the port's first settle
    const Sample a = Take();
    RunFor(spanMs);
    Print(model, "port open", a, Take(), secs);

    form.ButtonReadAllInfoClick();
    if (!RunUntil([&form] { return form.ReadStep == tw::app::TForm1::kIdle; }, 60000)) {
      std::fprintf(stderr, "%s: the read-all did not end within 60 s\n", model);
      ok = false;
    } else {
      RunFor(1000);  // the log's last picture
      const Sample b = Take();
      RunFor(spanMs);
      Print(model, "after read-all", b, Take(), secs);
    }
  }
  form.FormDestroy();
  RunFor(0);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  tw::test::TempDir runtime;
  tw::bench::PrepareOffscreen(runtime);
  QApplication app(argc, argv);
  const int spanMs = (argc > 1 ? std::max(1, std::atoi(argv[1])) : 10) * 1000;

  std::printf("the window idle with its port open on tarnwick-sim, %d s per phase\n\n", spanMs / 1000);
  std::printf("%-7s %-16s %12s %14s %16s\n", "model", "phase", "CPU ms/10 s", "GUI wakes/s", "other wakes/s");
  bool ok = true;
  for (const char* model : {"QM-31D", "QM-32D"}) ok = Measure(model, spanMs) && ok;
  std::printf(
      "\nwakes: context switches of the GUI thread, and of all other threads together (the link's\n"
      "worker, Qt's own), per second. The end of each span wakes the GUI thread once.\n");
  return ok ? 0 : 1;
}
