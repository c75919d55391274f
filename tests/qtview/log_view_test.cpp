// The traffic log widget: colours, blocks, batching, the memory bound.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest/QTest>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/log_view.h"
#include "platform/qt/main_window.h"
#include "sample_form.h"

namespace tw::qt {
namespace {

using Piece = std::pair<QString, QRgb>;  // text of one fragment, its colour
using Blocks = std::vector<std::vector<Piece>>;

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;

Blocks Read(const QTextDocument* doc) {
  Blocks out;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    std::vector<Piece> pieces;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const QRgb rgb = f.charFormat().foreground().color().rgba();
      if (!pieces.empty() && pieces.back().second == rgb) {
        pieces.back().first += f.text();
      } else {
        pieces.emplace_back(f.text(), rgb);
      }
    }
    out.push_back(std::move(pieces));
  }
  return out;
}

std::vector<int> BlockLengths(const QTextDocument* doc) {
  std::vector<int> out;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) out.push_back(b.length() - 1);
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
    EXPECT_EQ(Read(log.document()), c.expected);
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
    EXPECT_EQ(BlockLengths(log.document()), c.lengths);
  }
}

TEST(LogView, AppendsArriveInBatchesOnTheEventLoop) {
  LogView log;
  log.Append("OK\r\n", ui::clBlue);
  EXPECT_TRUE(log.HasPending());
  EXPECT_EQ(log.document()->characterCount(), 1);  // only the empty paragraph
  QTRY_VERIFY_WITH_TIMEOUT(!log.HasPending(), 5000);
  EXPECT_EQ(log.document()->toPlainText(), "OK\n");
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
    const QTextDocument* doc = log.document();
    EXPECT_LE(doc->characterCount(), 1000);
    EXPECT_GE(doc->characterCount(), 500);
    EXPECT_TRUE(doc->toPlainText().endsWith("\nline 299\n"));
    // Whole lines only: the first one shown is the one before the second.
    const QString first = doc->begin().text();
    const QString second = doc->begin().next().text();
    ASSERT_TRUE(first.startsWith("line ")) << first.toStdString();
    EXPECT_EQ(first.mid(5).toInt() + 1, second.mid(5).toInt()) << first.toStdString();
    EXPECT_FALSE(log.HasPending());
  }
}

TEST(LogView, ScrollsToTheNewestLine) {
  LogView log;
  log.resize(305, 316);
  log.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
  for (int i = 0; i < 200; ++i) log.Append("+NAME:line\r\n", ui::clBlue);
  log.Flush();
  QScrollBar* bar = log.verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(LogView, FollowsTheModelsLogThroughTheWindow) {
  auto form = qttest::MakeSampleForm();
  auto* model = form->FindAs<ui::RichEdit>("RichEdit1");
  model->Append("before\r\n", ui::clBlack);  // present when the window is built
  MainWindow view(*form);
  LogView* log = view.LogFor(*model);
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(Read(log->document()), (Blocks{{{"before", 0xFF000000}}, {}}));

  model->Append("AT\r\n", ui::clRed);
  model->Append("OK\r\n", ui::clBlue);
  log->Flush();
  EXPECT_EQ(Read(log->document()), (Blocks{{{"before", 0xFF000000}}, {{"AT", kRed}}, {{"OK", kBlue}}, {}}));

  model->Append("dropped\r\n\xD6", ui::clBlue);  // still waiting, and half a character
  model->Clear();
  QTest::qWait(3 * LogView::kBatchMs);
  EXPECT_FALSE(log->HasPending());
  EXPECT_TRUE(log->document()->isEmpty());
  model->Append("A", ui::clBlue);  // would pair with the half character
  log->Flush();
  EXPECT_EQ(log->document()->toPlainText(), "A");
}

}  // namespace
}  // namespace tw::qt
