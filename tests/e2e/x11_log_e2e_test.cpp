// The traffic log as the X server shows it, in Tarnwick's real window on a
// simulated module: what a new user sees first is a short log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <string>

#include "e2e_fixture.h"
#include "inks.h"
#include "qtview/log_view.h"
#include "qtview/message_boxes.h"

namespace tw::e2e {
namespace {

// The log's box as the X server holds it: a screenshot of the window, cut
// to the log's text area.
QImage LogOnScreen(Window& w) {
  QApplication::processEvents();
  auto* log = w.Widget<qt::LogView>("RichEdit1");
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(w.window->winId()).toImage();
  const QRect area(log->viewport()->mapTo(w.window.get(), QPoint(0, 0)), log->viewport()->size());
  return shot.copy(area).convertToFormat(QImage::Format_RGB32);
}

struct Session {
  Session() : sim("QM-31D", {}, "name=Kiosk\n"), w(dir.path + "/settings") {
    w.OpenOn(sim, "QM-31D");
    Command("AT+NAME?");
  }
  // What the console sends: the text and a line end.
  void Command(const QString& text) {
    QWidget* memo = w.Widget("MemoCommand");
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Delete);
    // Typed as text: the X11 key table of the test library knows ASCII only.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, memo, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(memo, Qt::Key_Return);
  }
  // Sends the console's command and waits until the module's last line
  // ("OK" or "ERROR") is in the log.
  void Send() {
    const int before = Log()->LineCount();
    w.Click("ButtonSendCommand");
    ASSERT_TRUE(w.WaitFor([&] {
      Log()->Flush();
      const QString text = Log()->Text();
      return Log()->LineCount() >= before + 2 && (text.endsWith("OK\n") || text.endsWith("ERROR\n"));
    }, 10));
    w.Settle(2 * qt::LogView::kBatchMs);
  }
  qt::LogView* Log() { return w.Widget<qt::LogView>("RichEdit1"); }
  ScratchDir dir;
  SimModule sim;
  Window w;
};

TEST(LogOnScreen, ASentCommandShowsInRedAndItsAnswerInBlueFromTheTop) {
  Session s;
  ASSERT_TRUE(s.w.form.PortOpen());
  const int row = s.Log()->fontMetrics().height();
  for (const char* when : {"after Open", "after Clear All"}) {
    SCOPED_TRACE(when);
    s.Send();
    const QImage shown = LogOnScreen(s.w);
    // Line one, the command, red; then the answer's two lines, blue.
    const test::Inks command = test::CountInks(shown, 0, row + 4);
    EXPECT_GT(command.red, 10);
    EXPECT_EQ(command.blue + command.foreign, 0);
    const test::Inks answer = test::CountInks(shown, row + 4, 3 * row + 4);
    EXPECT_GT(answer.blue, 10);
    EXPECT_EQ(answer.red + answer.foreign, 0);
    // Nothing below them, and nothing but what a fresh paint draws.
    const test::Inks below = test::CountInks(shown, 3 * row + 4, shown.height());
    EXPECT_EQ(below.red + below.blue + below.foreign, 0);
    const QImage fresh = s.Log()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shown == fresh) << "the screen shows what no paint draws";
    s.w.Click("ButtonClearMemo");
    const test::Inks cleared = test::CountInks(LogOnScreen(s.w), 0, shown.height());
    EXPECT_EQ(cleared.red + cleared.blue + cleared.foreign, 0);
  }
}

// Answers the save dialog that `open` brings up with `path`, and yes to
// its question whether to replace a file that is there.
void SaveThroughTheDialog(const std::function<void()>& open, const QString& path) {
  bool answered = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
      return;
    }
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || answered) return;
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (!name) return;
    answered = true;
    name->setText(path);
    // Pressed after this turn, so the poll goes on for what the dialog asks next.
    QTimer::singleShot(0, name, [name] { QTest::keyClick(name, Qt::Key_Return); });
  });
  poll.start(50);
  open();
  EXPECT_TRUE(answered) << "no save dialog came up";
}

TEST(LogOnScreen, SaveLogWritesTheWholeLogFromTheMenuAndWithCtrlS) {
  Session s;
  s.Send();
  // A line longer than the log breaks lines for: one line in the file.
  s.w.form.FindAs<ui::RichEdit>("RichEdit1")->Append(std::string(1100, 'X') + "\r\n", ui::clBlue);
  auto* log = s.Log();
  const QString expected = log->WholeText();
  ASSERT_TRUE(expected.startsWith("AT+NAME?\n+NAME:Kiosk\nOK\n")) << expected.left(40).toStdString();
  ASSERT_TRUE(expected.endsWith("\n" + QString(1100, 'X') + "\n"));
  std::vector<QString> boxes;
  qt::SetBoxSink([&](qt::BoxKind, const QString&, const QString& text) { boxes.push_back(text); });
  const QString path = QString::fromStdString(s.dir.path) + "/traffic.txt";

  // From the context menu.
  SaveThroughTheDialog(
      [&] {
        QTimer::singleShot(100, [] {
          auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
          ASSERT_NE(menu, nullptr);
          for (QAction* a : menu->actions())
            if (a->text().startsWith("&Save Log")) a->trigger();
          menu->close();
        });
        const QPoint at = log->viewport()->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, log->viewport()->mapToGlobal(at));
        QApplication::sendEvent(log->viewport(), &event);
      },
      path);
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(saved.readAll()), expected);
  saved.close();

  // Ctrl+S, over the file just written: it is replaced whole.
  s.w.Click("ButtonClearMemo");
  s.Command(QStringLiteral("AT+NAME=\u84dd\u7259"));
  s.Send();
  ASSERT_TRUE(log->WholeText().contains(QStringLiteral("\u84dd\u7259")));
  log->setFocus();
  SaveThroughTheDialog([&] { QTest::keyClick(log, Qt::Key_S, Qt::ControlModifier); }, path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(saved.readAll()), log->WholeText());
  saved.close();
  EXPECT_TRUE(boxes.empty());

  // A place that cannot be written, even by root: the box says where and why.
  const QString bad = "/proc/tarnwick-log.txt";
  SaveThroughTheDialog([&] { QTest::keyClick(log, Qt::Key_S, Qt::ControlModifier); }, bad);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].startsWith("The log could not be saved to " + bad)) << boxes[0].toStdString();
  EXPECT_GT(boxes[0].size(), ("The log could not be saved to " + bad + ":\n").size()) << "and why";
  qt::SetBoxSink({});
}

TEST(LogOnScreen, TheMenuSpeaksTheChosenLanguage) {
  Session s;
  auto* log = s.Log();
  const auto menuTexts = [&] {
    QStringList texts;
    QTimer::singleShot(100, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts << a->text();
      menu->close();
    });
    const QPoint at = log->viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, log->viewport()->mapToGlobal(at));
    QApplication::sendEvent(log->viewport(), &event);
    return texts;
  };
  EXPECT_EQ(menuTexts(), (QStringList{"&Copy", "Select &All", QStringLiteral("&Save Log\u2026")}));
  s.w.Click("RadioButtonLanguageChinese");
  EXPECT_EQ(menuTexts(), (QStringList{QStringLiteral("\u590d\u5236"), QStringLiteral("\u5168\u9009"),
                                      QStringLiteral("\u4fdd\u5b58\u65e5\u5fd7\u2026")}));
}

}  // namespace
}  // namespace tw::e2e
