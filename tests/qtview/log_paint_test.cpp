// The log's window against a fresh paint. The view reuses what the screen
// shows (pixels pushed up, only the newest lines drawn), so after anything a
// session does to it, the screen must hold exactly what drawing everything
// again gives. Random walks of such steps, each from a seed that is printed
// with the step that broke it, so a failure replays.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QtTest/QTest>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "inks.h"
#include "qtview/log_view.h"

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
         (void)QTest::qWaitForWindowExposed(&l);  // a step that never shows is caught by the picture after it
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

// Printable ASCII is laid out and drawn by the log itself, for speed; what
// the user sees must not change for it. The same lines through a text layout
// (the way every other line goes), with the widget's font, must give the
// same picture: rows broken at the same places, glyphs at the same spots, in
// their colours, selected where the mouse says.
class TextLayoutPicture {
 public:
  struct Line {
    QString text;
    std::vector<std::pair<int, ui::Colour>> colours;
  };
  TextLayoutPicture(QWidget* port, const std::vector<Line>& lines) : port_(port) {
    QFont font = port->font();
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    qreal y = 4;  // a short log reads from the top margin
    for (const Line& line : lines) {
      auto layout = std::make_unique<QTextLayout>(line.text, font, port);
      QTextOption option;
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      layout->setTextOption(option);
      QList<QTextLayout::FormatRange> formats;
      for (std::size_t k = 0; k < line.colours.size(); ++k) {
        QTextLayout::FormatRange r;
        r.start = line.colours[k].first;
        r.length = (k + 1 < line.colours.size() ? line.colours[k + 1].first : int(line.text.size())) - r.start;
        r.format.setForeground(QColor(QRgb(line.colours[k].second)));
        formats.push_back(r);
      }
      layout->setFormats(formats);
      layout->beginLayout();
      qreal rowY = 0;
      for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
        row.setLineWidth(port->width() - 8);
        row.setPosition(QPointF(0, rowY));
        rowY += row.height();
      }
      layout->endLayout();
      tops_.push_back(y);
      y += std::ceil(rowY);
      layouts_.push_back(std::move(layout));
    }
  }
  // Inside the left half of character `pos` of line `line`.
  QPoint At(int line, int pos) const {
    const QTextLine row = layouts_[std::size_t(line)]->lineForTextPosition(pos);
    return QPoint(4 + int(row.cursorToX(pos)) + 1, int(tops_[std::size_t(line)] + row.y() + row.height() / 2));
  }
  // Selected from (line, pos) to (line, pos).
  QImage Draw(QImage::Format format, std::pair<int, int> from = {}, std::pair<int, int> to = {}) const {
    QImage image(port_->size(), format);
    image.fill(port_->palette().color(QPalette::Base));
    QPainter painter(&image);
    QTextCharFormat selected;
    selected.setBackground(port_->palette().brush(QPalette::Highlight));
    selected.setForeground(port_->palette().brush(QPalette::HighlightedText));
    for (std::size_t i = 0; i < layouts_.size(); ++i) {
      QList<QTextLayout::FormatRange> selection;
      const int line = int(i), size = int(layouts_[i]->text().size());
      if (from != to && line >= from.first && line <= to.first) {
        const int start = line == from.first ? from.second : 0, end = line == to.first ? to.second : size;
        selection.push_back({start, end - start, selected});
      }
      layouts_[i]->draw(&painter, QPointF(4, tops_[i]), selection);
    }
    return image;
  }

 private:
  QWidget* port_;
  std::vector<std::unique_ptr<QTextLayout>> layouts_;
  std::vector<qreal> tops_;
};

TEST(LogPaint, PlainLinesLookAsATextLayoutDrawsThem) {
  LogView log;
  log.resize(kWidth, kHeight);
  log.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
  const std::vector<TextLayoutPicture::Line> lines = {
      {"AT+NAME?", {{0, ui::clRed}}},
      {"ATOK", {{0, ui::clRed}, {2, ui::clBlue}}},  // a command and its answer on one line
      {"0001851 bcdefghijklmnopqrstuvwxyz{|}~!\"#$%&'()*+,-./0123456789:;<=", {{0, ui::clBlue}}},
      {"0059451 LMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~!", {{0, ui::clBlue}}},
      {QString(90, QLatin1Char('W')), {{0, ui::clBlue}}},  // no place to break: anywhere
      {"+ADDR:  1234 5678   9ABC    DEF0 with spaces that hang past the edge of the row", {{0, ui::clRed}}},
      {"", {}},
  };
  log.Append("AT+NAME?\r\nAT", ui::clRed);
  log.Append("OK\r\n", ui::clBlue);
  for (const int i : {2, 3, 4}) log.Append(lines[i].text.toStdString() + "\r\n", ui::clBlue);
  log.Append(lines[5].text.toStdString() + "\r\n", ui::clRed);
  log.Flush();
  QWidget* port = log.viewport();
  const QImage shown = Screen(log).copy(QRect(port->mapTo(&log, QPoint(0, 0)), port->size()));
  const TextLayoutPicture reference(port, lines);
  const QImage expected = reference.Draw(shown.format());
  EXPECT_TRUE(shown == expected) << DifferingRows(shown, expected).toStdString();

  // A drag from the first line's fourth character into the broken line
  // selects what the text layout's positions say, and shows it selected.
  QTest::mousePress(port, Qt::LeftButton, {}, reference.At(0, 3));
  QTest::mouseMove(port, reference.At(2, 40));
  QTest::mouseRelease(port, Qt::LeftButton, {}, reference.At(2, 40));
  EXPECT_EQ(log.SelectedText(), "NAME?\nATOK\n" + lines[2].text.left(40));
  const QImage selected = Screen(log).copy(QRect(port->mapTo(&log, QPoint(0, 0)), port->size()));
  const QImage expectedSelected = reference.Draw(shown.format(), {0, 3}, {2, 40});
  EXPECT_TRUE(selected == expectedSelected) << DifferingRows(selected, expectedSelected).toStdString();
}

// A word that ends at the very edge keeps its row: the space after it hangs
// past the edge, as in a text layout. Widths sweep across the point where the
// word ends exactly at the edge, a pixel at a time, for each word of a line.
TEST(LogPaint, AWordEndingAtTheEdgeKeepsItsRowAsATextLayoutDoes) {
  const QString text = "+NAME:Kiosk 7 at the north gate";
  LogView log;
  log.resize(kWidth, kHeight);
  log.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
  log.Append(text.toStdString() + "\r\n", ui::clBlue);
  log.Flush();
  const QFontMetricsF metrics(log.viewport()->font());
  const int chrome = log.width() - log.viewport()->width();  // frame and scroll bar
  for (qsizetype space = text.indexOf(' '); space > 0; space = text.indexOf(' ', space + 1)) {
    const int edge = int(std::ceil(metrics.horizontalAdvance(text.left(space)))) + 8 + chrome;
    for (int width = edge - 2; width <= edge + 2; ++width) {
      log.resize(width, kHeight);
      // The window system says when the new size is the window's: only then
      // does the viewport have it.
      ASSERT_TRUE(QTest::qWaitFor([&] { return log.viewport()->width() == width - chrome; }));
      QWidget* port = log.viewport();
      const QImage shown = Screen(log).copy(QRect(port->mapTo(&log, QPoint(0, 0)), port->size()));
      const QImage expected = TextLayoutPicture(port, {{text, {{0, ui::clBlue}}}}).Draw(shown.format());
      EXPECT_TRUE(shown == expected) << "log " << width << " px wide, word ending at " << space << ": "
                                     << DifferingRows(shown, expected).toStdString();
    }
  }
}

// A drag takes a character once the pointer is past its middle, and leaves it
// before: the cursor goes to the nearer edge of the character under it.
TEST(LogPaint, ADragTakesTheCharacterWhosePastHalfThePointerIsOn) {
  LogView log;
  log.resize(kWidth, kHeight);
  log.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
  const QString text = "AT+NAME=Kiosk";
  log.Append(text.toStdString() + "\r\n", ui::clRed);
  log.Flush();
  Screen(log);
  QWidget* port = log.viewport();
  const TextLayoutPicture reference(port, {{text, {{0, ui::clRed}}}});
  const QFontMetricsF metrics(port->font());
  struct Case {
    int pos;         // the character the drag ends on
    double fraction;  // how far into it
    const char* selected;
  };
  for (const Case& c : {Case{7, 0.75, "AT+NAME="}, Case{7, 0.25, "AT+NAME"}, Case{3, 0.75, "AT+N"},
                        Case{3, 0.25, "AT+"}}) {
    const QPoint start = reference.At(0, 0) - QPoint(1, 0);
    const int x = int(std::lround(4 + metrics.horizontalAdvance(text.left(c.pos)) +
                                  c.fraction * metrics.horizontalAdvance(text[c.pos])));
    const QPoint end(x, start.y());
    QTest::mousePress(port, Qt::LeftButton, {}, start);
    QTest::mouseMove(port, end);
    QTest::mouseRelease(port, Qt::LeftButton, {}, end);
    EXPECT_EQ(log.SelectedText().toStdString(), c.selected) << c.fraction << " into character " << c.pos;
  }
}

}  // namespace
}  // namespace tw::qt
