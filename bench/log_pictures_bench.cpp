// What one picture of a streaming log costs, against what any Qt widget pays
// for a picture of the same size. On an X server of the bench's own, three
// windows in turn get a picture every 30 ms, as the log draws under steady
// traffic:
//   - a bare widget that moves its pixels up and repaints the freed strip
//     with nothing in it: the toolkit's and the X server's share alone;
//   - the same widget drawing the strip's rows of text with QPainter;
//   - the log view, fed the harness's paced lines at 115200 baud (some six
//     60-character lines per picture, each broken over rows at this width).
// For each: pictures drawn, and the CPU of this process and of the X server
// per picture. The log's figure less the bare widget's is what the log
// itself adds.
//
//   bench_log_pictures [PICTURES]   (default 300)
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "qtview/log_view.h"
#include "process_kit.h"
#include "xvfb.h"

namespace {

constexpr int kTickMs = 30;
// The log's text area in the main window at the harness's window size.
constexpr int kWidth = 300, kHeight = 320;

double CpuOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  // utime and stime are fields 14 and 15; the command (field 2) has no spaces here.
  double ticks = 0;
  for (int i = 1; i <= 15 && in >> field; ++i)
    if (i >= 14) ticks += std::atof(field.c_str());
  return ticks / double(sysconf(_SC_CLK_TCK));
}

// A widget that scrolls like the log, drawing rows of text or nothing.
class Bare : public QWidget {
 public:
  explicit Bare(bool text) : text_(text) { setAutoFillBackground(true); }
  int pictures = 0;

 protected:
  void paintEvent(QPaintEvent* e) override {
    ++pictures;
    if (!text_) return;
    QPainter p(this);
    const int row = fontMetrics().height();
    for (int y = e->rect().top() / row * row; y < e->rect().bottom(); y += row)
      p.drawText(4, y + fontMetrics().ascent(), QStringLiteral("0001851 bcdefghijklmnopqrstuvwxyz{|}~!\"#$%"));
  }

 private:
  bool text_;
};

class PictureCounter : public QObject {
 public:
  int pictures = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++pictures;
    return false;
  }
};

struct Cost {
  int pictures;
  double app, x;  // seconds
};

// Runs `tick` every kTickMs for `ticks` ticks after a warm-up, measuring.
Cost Run(pid_t server, int ticks, const std::function<void()>& tick, const std::function<int()>& pictures) {
  QTimer timer;
  int n = 0, first = 0;
  double app0 = 0, x0 = 0;
  Cost cost{};
  QEventLoop loop;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (n == 20) {
      first = pictures();
      app0 = tw::bench::ProcessCpuSeconds();
      x0 = CpuOf(server);
    }
    if (n == 20 + ticks) {
      cost = {pictures() - first, tw::bench::ProcessCpuSeconds() - app0, CpuOf(server) - x0};
      loop.quit();
      return;
    }
    tick();
    ++n;
  });
  timer.start(kTickMs);
  loop.exec();
  return cost;
}

void Report(const char* what, const Cost& c) {
  std::printf("%-34s %5d pictures  app %6.3f ms  X %6.3f ms  per picture\n", what, c.pictures,
              1000 * c.app / std::max(1, c.pictures), 1000 * c.x / std::max(1, c.pictures));
}

}  // namespace

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? std::atoi(argv[1]) : 300;
  tw::test::Xvfb server;
  if (server.Name().empty()) {
    std::fprintf(stderr, "no Xvfb\n");
    return 1;
  }
  setenv("DISPLAY", server.Name().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication app(argc, argv);

  for (const bool text : {false, true}) {
    Bare bare(text);
    bare.resize(kWidth, kHeight);
    bare.show();
    const int strip = 13 * bare.fontMetrics().height();  // the rows six wrapped lines take
    Report(text ? "bare widget, rows of text" : "bare widget, empty strip",
           Run(server.Pid(), ticks, [&] { bare.scroll(0, -strip); }, [&] { return bare.pictures; }));
  }

  tw::qt::LogView log;
  log.resize(kWidth, kHeight);
  log.show();
  PictureCounter counter;
  log.viewport()->installEventFilter(&counter);
  // The harness's paced text: 60 printable characters and CR LF a line, at
  // 11,520 bytes a second.
  int line = 0;
  double owed = 0;
  const auto tick = [&] {
    for (owed += 11520.0 * kTickMs / 1000 / 62; owed >= 1; owed -= 1, ++line) {
      std::string text = std::to_string(1000000 + line).substr(1) + ' ';
      for (int i = 0; text.size() < 60; ++i) text += char('!' + (line + i) % 94);
      log.Append(text + "\r\n", 0x0000FF);
    }
  };
  Report("log view, paced lines", Run(server.Pid(), ticks, tick, [&] { return counter.pictures; }));
  return 0;
}
