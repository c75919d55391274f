// How much traffic the log view absorbs, offscreen, through the model's log.
//
//   bench_log [MB]   (default 50)
//
// Phase 1 feeds MB megabytes as fast as it can, in 64-byte pieces that
// alternate red and blue, with a GUI turn after every 16 pieces: bytes per
// second, the worst GUI turn, and the RSS afterwards (bounded by the view's
// and the model's caps). Phase 2 feeds 5 s at the line rate of 3,686,400 baud
// (368,640 bytes/s) and reports the worst GUI turn and how far it fell behind.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "qtview/gbk.h"
#include "qtview/log_view.h"
#include "qtview/main_window.h"
#include "ui/controls.h"

#include "form_kit.h"

namespace {

long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  }
  return -1;
}

// Replies and commands as a module session shows them, some Chinese, and now
// and then a long stretch without a line end (binary data on the link).
std::string MakeTraffic() {
  std::string s;
  for (int i = 0; i < 200; ++i) {
    s += "AT+NAME?\r\n+NAME:Module-" + std::to_string(i) + "\r\nOK\r\n";
    s += "[CC AA 0E 02 00 01 02 03 04 05 06 07 CC BB]\r\n";
    if (i % 10 == 0) s += tw::qt::ToGbk(QString::fromUtf8("端口设置 读取模块信息 蓝牙地址\r\n"));
    if (i % 50 == 0) s += std::string(3000, 'U');
  }
  return s;
}

struct Turns {
  double worstMs = 0;
  void Run(QApplication& app) {
    QElapsedTimer t;
    t.start();
    app.processEvents();
    worstMs = std::max(worstMs, t.nsecsElapsed() / 1e6);
  }
};

}  // namespace

int main(int argc, char** argv) {
  tw::test::TempDir runtime;
  tw::bench::PrepareOffscreen(runtime);
  QApplication app(argc, argv);
  const long long totalBytes = (argc > 1 ? std::atoll(argv[1]) : 50) * 1000000LL;

  tw::ui::Form form("FormBench", 712, 674);
  tw::ui::Design d;
  d.scrollBars = true;
  auto* log = form.Make<tw::ui::RichEdit>("RichEdit1", nullptr, tw::ui::Rect{8, 81, 305, 316}, d);
  tw::qt::MainWindow window(form);
  window.show();
  app.processEvents();
  const long rssStart = StatusKb("VmRSS:");

  const std::string traffic = MakeTraffic();
  constexpr std::size_t kPiece = 64;
  std::size_t at = 0;
  bool red = false;
  auto feed = [&] {
    if (at + kPiece > traffic.size()) at = 0;
    log->Append(std::string_view(traffic).substr(at, kPiece), red ? tw::ui::clRed : tw::ui::clBlue);
    red = !red;
    at += kPiece;
  };

  // Phase 1: as fast as it goes.
  Turns turns;
  QElapsedTimer clock;
  clock.start();
  long long fed = 0;
  while (fed < totalBytes) {
    for (int i = 0; i < 16; ++i) feed();
    fed += 16 * kPiece;
    turns.Run(app);
    // Back-pressure: measure what the view really shows, not what its
    // overflow guard would drop.
    while (window.LogFor(*log)->PendingChars() > (256 << 10)) turns.Run(app);
  }
  window.LogFor(*log)->Flush();
  app.processEvents();
  const double secs = clock.nsecsElapsed() / 1e9;
  std::printf("phase 1: %lld bytes in %.2f s = %.2f MB/s; worst GUI turn %.1f ms\n", fed, secs, fed / secs / 1e6,
              turns.worstMs);
  std::printf("         RSS %ld kB at start, %ld kB after, peak %ld kB; view holds %lld chars, model %zu bytes\n",
              rssStart, StatusKb("VmRSS:"), StatusKb("VmHWM:"), static_cast<long long>(window.LogFor(*log)->CharacterCount()),
              log->Length());

  // Phase 2: the line rate of the fastest baud rate, in real time.
  constexpr double kRate = 3686400.0 / 10.0;
  Turns paced;
  clock.restart();
  long long sent = 0;
  double worstLagBytes = 0;
  while (clock.elapsed() < 5000) {
    const double due = kRate * clock.nsecsElapsed() / 1e9;
    worstLagBytes = std::max(worstLagBytes, due - sent);
    while (sent + static_cast<long long>(kPiece) <= due) {
      feed();
      sent += kPiece;
    }
    paced.Run(app);
    QThread::usleep(500);
  }
  std::printf("phase 2: %lld bytes in 5 s at %.0f B/s; worst GUI turn %.1f ms; worst backlog %.0f bytes\n", sent,
              kRate, paced.worstMs, worstLagBytes);
  return 0;
}
