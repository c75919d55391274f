// The traffic log widget: colours, lines, batching, the memory bound,
// following the newest line, selecting and copying.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QtTest/QTest>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qtview/log_view.h"
#include "qtview/main_window.h"
#include "sample_form.h"

namespace tw::qt {
namespace {

using Piece = std::pair<QString, QRgb>;  // text of one fragment, its colour
using Blocks = std::vector<std::vector<Piece>>;

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;

Blocks Read(const LogView& log) {
  Blocks out;
  for (int i = 0; i < log.LineCount(); ++i) {
    std::vector<Piece> pieces;
    for (const LogView::Piece& p : log.Pieces(i)) pieces.emplace_back(p.text, 0xFF000000 | p.colour);
    out.push_back(std::move(pieces));
  }
  return out;
}

std::vector<int> LineLengths(const LogView& log) {
  std::vector<int> out;
  for (int i = 0; i < log.LineCount(); ++i) {
    int n = 0;
    for (const LogView::Piece& p : log.Pieces(i)) n += int(p.text.size());
    out.push_back(n);
  }
  return out;
}

TEST(LogView, ColoursAndLineBlocks) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, ui::Colour>> appends;
    Blocks expected;
  };
  const std::vector<Case> cases = {
      {"one blue line", {{"OK\r\n", ui::clBlue}}, {{{"OK", kBlue}}, {}}},
      {"sent then received",
       {{"AT+NAME?\r\n", ui::clRed}, {"+NAME:QM\r\nOK\r\n", ui::clBlue}},
       {{{"AT+NAME?", kRed}}, {{"+NAME:QM", kBlue}}, {{"OK", kBlue}}, {}}},
      {"colours inside one line", {{"AT", ui::clRed}, {"OK", ui::clBlue}, {"!", ui::clRed}},
       {{{"AT", kRed}, {"OK", kBlue}, {"!", kRed}}}},
      {"CR and LF split across pieces make one line end", {{"A\r", ui::clBlue}, {"\nB", ui::clBlue}},
       {{{"A", kBlue}}, {{"B", kBlue}}}},
      {"a lone LF and a lone CR break too", {{"A\nB\rC", ui::clBlue}},
       {{{"A", kBlue}}, {{"B", kBlue}}, {{"C", kBlue}}}},
      {"a double-byte character split across pieces, sent text in between",
       {{"\xD6", ui::clBlue}, {"x", ui::clRed}, {"\xD0\xCE\xC4", ui::clBlue}},
       {{{"x", kRed}, {QStringLiteral("中文"), kBlue}}}},
      {"same colour pieces join", {{"ab", ui::clRed}, {"cd", ui::clRed}}, {{{"abcd", kRed}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogView log;
    for (const auto& [text, colour] : c.appends) log.Append(text, colour);
    log.Flush();
    EXPECT_EQ(Read(log), c.expected);
  }
}

TEST(LogView, LongRunsWithoutLineEndAreBroken) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::vector<int> lengths;
  };
  const int n = LogView::kMaxBlockChars;
  const std::vector<Case> cases = {
      {"one long run", {std::string(2 * n + 452, 'x')}, {n, n, 452}},
      {"a long run in many pieces", std::vector<std::string>(40, std::string(64, 'y')), {n, n, 2560 - 2 * n}},
      {"line ends reset the count", {std::string(n - 24, 'x') + "\r\n" + std::string(n - 24, 'y')}, {n - 24, n - 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogView log;
    for (const std::string& p : c.pieces) log.Append(p, ui::clBlue);
    log.Flush();
    EXPECT_EQ(LineLengths(log), c.lengths);
  }
}

TEST(LogView, AppendsArriveInBatchesOnTheEventLoop) {
  LogView log;
  log.Append("OK\r\n", ui::clBlue);
  EXPECT_TRUE(log.HasPending());
  EXPECT_EQ(log.CharacterCount(), 1);  // only the empty line
  QTRY_VERIFY_WITH_TIMEOUT(!log.HasPending(), 5000);
  EXPECT_EQ(log.Text(), "OK\n");
}

TEST(LogView, MemoryStaysBoundedAndTheNewestTextStays) {
  struct Case {
    const char* what;
    bool flushEachLine;
    bool alternate;  // colours, so the pieces stay apart while waiting
  };
  for (const Case& c : {Case{"inserted as it comes", true, true}, Case{"piling up unshown", false, true},
                        Case{"piling up in one colour", false, false}}) {
    SCOPED_TRACE(c.what);
    LogView log;
    log.SetCapacity(1000, 600);
    for (int i = 0; i < 300; ++i) {
      log.Append("line " + std::to_string(i) + "\r\n", (c.alternate && i % 2) ? ui::clRed : ui::clBlue);
      if (c.flushEachLine) log.Flush();
    }
    log.Flush();
    EXPECT_LE(log.CharacterCount(), 1000);
    EXPECT_GE(log.CharacterCount(), 500);
    EXPECT_TRUE(log.Text().endsWith("\nline 299\n"));
    // Whole lines only: the first one shown is the one before the second.
    const QString first = log.Pieces(0).at(0).text;
    const QString second = log.Pieces(1).at(0).text;
    ASSERT_TRUE(first.startsWith("line ")) << first.toStdString();
    EXPECT_EQ(first.mid(5).toInt() + 1, second.mid(5).toInt()) << first.toStdString();
    EXPECT_FALSE(log.HasPending());
  }
}

// A shown view, at the log's size in the window.
struct ShownLog {
  LogView log;
  ShownLog() {
    log.resize(305, 316);
    log.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&log));
  }
  void Lines(int from, int to) {
    for (int i = from; i < to; ++i) log.Append("+NAME:line " + std::to_string(i) + "\r\n", ui::clBlue);
    log.Flush();
    QApplication::processEvents();
  }
};

TEST(LogView, FollowsTheNewestLineUnlessScrolledUp) {
  ShownLog v;
  QScrollBar* bar = v.log.verticalScrollBar();
  v.Lines(0, 200);
  EXPECT_GT(bar->maximum(), 150);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_TRUE(v.log.Following());

  // Scrolled up, the view stays where the user put it while lines arrive.
  bar->setValue(20);
  EXPECT_FALSE(v.log.Following());
  v.Lines(200, 260);
  EXPECT_EQ(bar->value(), 20);
  EXPECT_FALSE(v.log.Following());

  // Back at the end, it follows again.
  bar->setValue(bar->maximum());
  EXPECT_TRUE(v.log.Following());
  v.Lines(260, 300);
  EXPECT_EQ(bar->value(), bar->maximum());

  // Trimming the oldest lines keeps what a scrolled-up view shows in place.
  v.log.SetCapacity(4000, 3000);
  bar->setValue(bar->maximum() - 10);
  const int before = bar->value();
  v.Lines(300, 400);
  EXPECT_FALSE(v.log.Following());
  EXPECT_LT(bar->value(), before) << "the same lines sit nearer the front now";
  v.log.Clear();
  EXPECT_TRUE(v.log.Following());
  EXPECT_EQ(bar->maximum(), 0);
}

// The window shows what its backing store holds; after appends that moved
// pixels up and drew only the newest lines, and a scroll bar that skipped
// repaints, it must hold exactly what drawing everything afresh gives.
TEST(LogView, WhatIsShownAfterAppendsIsWhatAFreshPaintShows) {
  ShownLog v;
  v.Lines(0, 60);
  const auto shownNow = [&] {
    QApplication::processEvents();
    return QGuiApplication::primaryScreen()->grabWindow(v.log.winId()).toImage();
  };
  const auto fresh = [&] { return v.log.grab().toImage().convertToFormat(shownNow().format()); };
  struct Step {
    const char* what;
    std::string text;
  };
  for (const Step& step : {Step{"whole lines", "+NAME:a\r\nOK\r\n"}, Step{"half a line", "+VERSION:2"},
                           Step{"its end and more", ".1\r\nOK\r\n+PIN:1234\r\n"},
                           Step{"a line that wraps", std::string(120, 'w') + "\r\n"},
                           Step{"more than a screen", std::string(40 * 24, 'z') + "\r\n"}}) {
    SCOPED_TRACE(step.what);
    v.log.Append(step.text, ui::clBlue);
    v.log.Flush();
    const QImage shown = shownNow();
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown == fresh()) << "the window shows something no paint would draw";
  }
}

TEST(LogView, SelectsWithTheMouseAndCopiesWithTheKeysAndTheMenu) {
  ShownLog v;
  v.log.Append("AT+NAME?\r\n", ui::clRed);
  v.log.Append("+NAME:\xD6\xD0\xCE\xC4 module\r\nOK\r\n", ui::clBlue);
  v.log.Flush();
  QApplication::processEvents();
  QWidget* port = v.log.viewport();
  const int row = port->fontMetrics().height();

  // A drag from the first line's second character down past the last line
  // selects across lines, to the end.
  const QPoint end(port->width() - 10, port->height() - 5);
  QTest::mousePress(port, Qt::LeftButton, {}, QPoint(4 + port->fontMetrics().horizontalAdvance("A") + 1, 4 + row / 2));
  QTest::mouseMove(port, end);
  QTest::mouseRelease(port, Qt::LeftButton, {}, end);
  EXPECT_EQ(v.log.SelectedText(), QStringLiteral("T+NAME?\n+NAME:中文 module\nOK\n"));

  QApplication::clipboard()->clear();
  QTest::keyClick(&v.log, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("T+NAME?\n+NAME:中文 module\nOK\n"));

  // A double click takes one word; Ctrl+A everything.
  QTest::mouseDClick(port, Qt::LeftButton, {}, QPoint(10, 4 + row + row / 2));
  EXPECT_EQ(v.log.SelectedText(), QStringLiteral("+NAME:中文"));
  QTest::keyClick(&v.log, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(v.log.SelectedText(), QStringLiteral("AT+NAME?\n+NAME:中文 module\nOK\n"));

  // The context menu's Copy does what Ctrl+C does.
  QApplication::clipboard()->clear();
  QTimer::singleShot(100, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->actions().at(0)->isEnabled());
    menu->actions().at(0)->trigger();
    menu->close();
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), port->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(port, &event);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("AT+NAME?\n+NAME:中文 module\nOK\n"));
}

TEST(LogView, CopyJoinsALineBrokenOnlyForItsLength) {
  LogView log;
  const std::string run(LogView::kMaxBlockChars + 10, 'x');
  log.Append(run + "\r\nOK\r\n", ui::clBlue);
  log.Flush();
  ASSERT_EQ(LineLengths(log), (std::vector<int>{LogView::kMaxBlockChars, 10, 2, 0}));
  log.SelectAll();
  EXPECT_EQ(log.SelectedText(), QString::fromStdString(run + "\nOK\n"));
}

TEST(LogView, FollowsTheModelsLogThroughTheWindow) {
  auto form = qttest::MakeSampleForm();
  auto* model = form->FindAs<ui::RichEdit>("RichEdit1");
  model->Append("before\r\n", ui::clBlack);  // present when the window is built
  MainWindow view(*form);
  LogView* log = view.LogFor(*model);
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(Read(*log), (Blocks{{{"before", 0xFF000000}}, {}}));

  model->Append("AT\r\n", ui::clRed);
  model->Append("OK\r\n", ui::clBlue);
  log->Flush();
  EXPECT_EQ(Read(*log), (Blocks{{{"before", 0xFF000000}}, {{"AT", kRed}}, {{"OK", kBlue}}, {}}));

  model->Append("dropped\r\n\xD6", ui::clBlue);  // still waiting, and half a character
  model->Clear();
  QTest::qWait(3 * LogView::kBatchMs);
  EXPECT_FALSE(log->HasPending());
  EXPECT_TRUE(log->Text().isEmpty());
  model->Append("A", ui::clBlue);  // would pair with the half character
  log->Flush();
  EXPECT_EQ(log->Text(), "A");
}

}  // namespace
}  // namespace tw::qt
