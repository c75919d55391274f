// The log's window against a fresh paint. The view reuses what the screen
// shows (pixels pushed up, only the newest lines drawn), so after anything a
// session does to it, the screen must hold exactly what drawing everything
// again gives. Random walks of such steps, each from a seed that is printed
// with the step that broke it, so a failure replays.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QtTest/QTest>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "inks.h"
#include "platform/qt/log_view.h"

namespace tw::qt {
namespace {

// The log's size in the window, and sizes a resize may give it.
constexpr int kWidth = 305, kHeight = 316;

// What the window shows once it has settled: text waiting is taken in when
// its batch comes due, and drawn in a later turn; a resize is drawn when the
// window system says so. A wrong picture stays; one on its way changes.
QImage Screen(LogView& log) {
  for (int turn = 0; turn < 100 && log.HasPending(); ++turn) QTest::qWait(5);
  QImage last;
  for (int turn = 0; turn < 50; ++turn) {
    QApplication::processEvents();
    QImage now = QGuiApplication::primaryScreen()->grabWindow(log.winId()).toImage();
    if (turn > 0 && now == last) return now;
    last = std::move(now);
    QTest::qWait(2);
  }
  return last;
}

QImage FreshPaint(LogView& log, QImage::Format format) { return log.grab().toImage().convertToFormat(format); }

// Rows where the two pictures differ, for the failure message.
QString DifferingRows(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return QString("sizes %1x%2 and %3x%4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
  int first = -1, last = -1;
  for (int y = 0; y < a.height(); ++y) {
    bool same = true;
    for (int x = 0; x < a.width() && same; ++x) same = a.pixel(x, y) == b.pixel(x, y);
    if (!same) {
      if (first < 0) first = y;
      last = y;
    }
  }
  return QString("rows %1 to %2 differ").arg(first).arg(last);
}

struct Step {
  const char* name;
  std::function<void(LogView&, std::mt19937&)> run;
};

ui::Colour AnyColour(std::mt19937& rng) { return rng() % 2 ? ui::clRed : ui::clBlue; }

std::string Digits(std::mt19937& rng) { return std::to_string(rng() % 100000); }

void Lines(LogView& log, int n) {
  for (int i = 0; i < n; ++i) log.Append("+NAME:line " + std::to_string(i) + "\r\n", i % 2 ? ui::clRed : ui::clBlue);
  log.Flush();
}

const std::vector<Step>& Steps() {
  static const std::vector<Step> steps = {
      {"short line", [](LogView& l, std::mt19937& r) { l.Append("+PIN:" + Digits(r) + "\r\n", AnyColour(r)); }},
      {"short line, shown", [](LogView& l, std::mt19937& r) {
         l.Append("AT+NAME?\r\n", ui::clRed);
         l.Append("+NAME:" + Digits(r) + "\r\nOK\r\n", ui::clBlue);
         l.Flush();
       }},
      {"line that wraps", [](LogView& l, std::mt19937& r) {
         l.Append(std::string(60 + r() % 300, char('a' + r() % 26)) + "\r\n", AnyColour(r));
       }},
      {"Chinese", [](LogView& l, std::mt19937& r) {
         l.Append("+NAME:\xC0\xB6\xD1\xC0\xD6\xD0\xCE\xC4" + Digits(r) + "\r\n", AnyColour(r));
       }},
      {"half a character, then the rest", [](LogView& l, std::mt19937&) {
         l.Append("\xD6", ui::clBlue);
         l.Flush();
         l.Append("\xD0\r\n", ui::clBlue);
       }},
      {"no line end", [](LogView& l, std::mt19937& r) { l.Append("+VERSION:" + Digits(r), AnyColour(r)); }},
      {"over 1,024 characters without a line end",
       [](LogView& l, std::mt19937& r) { l.Append(std::string(1000 + r() % 1500, 'z'), AnyColour(r)); }},
      {"more than a screen", [](LogView& l, std::mt19937& r) { Lines(l, 20 + int(r() % 40)); }},
      {"flush", [](LogView& l, std::mt19937&) { l.Flush(); }},
      {"the batch comes due", [](LogView&, std::mt19937&) { QTest::qWait(LogView::kFirstBatchMs + 20); }},
      {"clear", [](LogView& l, std::mt19937&) { l.Clear(); }},
      {"trim at a small bound", [](LogView& l, std::mt19937& r) {
         l.SetCapacity(2500, 1500);
         Lines(l, 10 + int(r() % 80));
         l.SetCapacity(LogView::kMaxChars, LogView::kTrimToChars);
       }},
      {"scroll up", [](LogView& l, std::mt19937& r) {
         QScrollBar* bar = l.verticalScrollBar();
         if (bar->maximum() > 0) bar->setValue(int(r() % unsigned(bar->maximum())));
       }},
      {"scroll to the end", [](LogView& l, std::mt19937&) {
         l.verticalScrollBar()->setValue(l.verticalScrollBar()->maximum());
       }},
      {"resize", [](LogView& l, std::mt19937& r) { l.resize(200 + int(r() % 200), 120 + int(r() % 300)); }},
      {"hide, take text in, show", [](LogView& l, std::mt19937& r) {
         l.hide();
         l.Append("+ADDR:" + Digits(r) + "\r\n", AnyColour(r));
         l.Flush();
         l.show();
         QTest::qWaitForWindowExposed(&l);
       }},
  };
  return steps;
}

struct Start {
  const char* name;
  int lines;
};

// One walk: the steps it took, so a failure names them.
void Walk(unsigned seed, const Start& start, int length) {
  std::mt19937 rng(seed);
  LogView log;
  log.resize(kWidth, kHeight);
  log.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
  if (start.lines) Lines(log, start.lines);
  std::string taken = start.name;
  for (int i = 0; i < length; ++i) {
    const Step& step = Steps()[rng() % Steps().size()];
    step.run(log, rng);
    taken += std::string(", ") + step.name;
    const QImage shown = Screen(log);
    ASSERT_FALSE(shown.isNull());
    const QImage fresh = FreshPaint(log, shown.format());
    ASSERT_TRUE(shown == fresh) << "seed " << seed << ", step " << i << ": the screen shows what no paint draws ("
                                << DifferingRows(shown, fresh).toStdString() << ") after " << taken;
  }
}

TEST(LogPaint, RandomWalksShowWhatAFreshPaintShows) {
  const Start starts[] = {{"empty", 0}, {"short", 3}, {"longer than the view", 120}};
  for (unsigned seed = 1; seed <= 36; ++seed) {
    Walk(seed, starts[seed % 3], 30);
    if (HasFatalFailure()) return;
  }
}

// The steps a user meets first: a command or two in an empty log, the log
// emptied and one more. Each picture must show every line, from the top.
TEST(LogPaint, AShortLogShowsEveryLine) {
  LogView log;
  log.resize(kWidth, kHeight);
  log.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
  const QImage empty = Screen(log);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round ? "after Clear" : "from the start");
    for (const char* command : {"AT", "AT"}) {
      log.Append(command, ui::clRed);
      log.Flush();
      const QImage shown = Screen(log);
      EXPECT_TRUE(shown == FreshPaint(log, shown.format()));
      EXPECT_FALSE(shown == empty) << "the text is held but not shown";
    }
    log.Clear();
    EXPECT_TRUE(Screen(log) == empty);
  }
}

// Sent text in pure red, received in pure blue, as the user was promised;
// read off the screen's pixels, line by line.
TEST(LogPaint, ColoursArePaintedAsGiven) {
  LogView log;
  log.resize(kWidth, kHeight);
  log.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
  log.Append("AT+NAME?\r\n", ui::clRed);
  log.Append("+NAME:HID\r\n", ui::clBlue);
  log.Flush();
  const QImage shown = Screen(log);
  const QRect text = QRect(log.viewport()->mapTo(&log, QPoint(0, 0)), log.viewport()->size());
  const QImage area = shown.copy(text);
  const int row = log.fontMetrics().height(), top = 4;
  const test::Inks first = test::CountInks(area, top, top + row);
  const test::Inks second = test::CountInks(area, top + row, top + 2 * row);
  EXPECT_GT(first.red, 10);
  EXPECT_EQ(first.blue + first.foreign, 0);
  EXPECT_GT(second.blue, 10);
  EXPECT_EQ(second.red + second.foreign, 0);
}

}  // namespace
}  // namespace tw::qt
