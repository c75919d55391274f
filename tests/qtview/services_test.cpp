// Text conversion, the boxes, the GUI-thread queue and the logo.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>
#include <QtTest/QTest>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "qtview/gbk.h"
#include "qtview/gui_thread.h"
#include "qtview/logo.h"
#include "qtview/message_boxes.h"
#include "sample_form.h"

namespace tw::qt {
namespace {

TEST(Gbk, ConvertsBothWays) {
  struct Case {
    const char* what;
    std::string gbk;
    QString unicode;
  };
  const std::vector<Case> cases = {
      {"ASCII", "AT+NAME?", QStringLiteral("AT+NAME?")},
      {"Chinese", "\xD6\xD0\xCE\xC4", QStringLiteral("中文")},
      {"mixed", "BLE\xC0\xB6\xD1\xC0", QStringLiteral("BLE蓝牙")},
      {"euro sign", "\x80", QStringLiteral("€")},
      {"empty", "", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FromGbk(c.gbk), c.unicode);
    EXPECT_EQ(ToGbk(c.unicode), c.gbk);
  }
}

TEST(Gbk, WhatGbkCannotHoldBecomesAQuestionMark) {
  EXPECT_EQ(ToGbk(QStringLiteral("a😀b")), "a?b");
  EXPECT_EQ(ToGbk(QStringLiteral("ع")), "?");
}

TEST(Gbk, LineBreaksAreCrLfInTheModel) {
  struct Case {
    const char* what;
    std::string model;
    QString widget;
    std::string back;  // what the widget's text gives the model
  };
  const std::vector<Case> cases = {
      {"CR LF", "a\r\nb\r\n", QStringLiteral("a\nb\n"), "a\r\nb\r\n"},
      {"lone LF", "a\nb", QStringLiteral("a\nb"), "a\r\nb"},
      {"lone CR", "a\rb", QStringLiteral("a\nb"), "a\r\nb"},
      {"Chinese lines", "\xD6\xD0\r\n\xCE\xC4", QStringLiteral("中\n文"), "\xD6\xD0\r\n\xCE\xC4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FromGbkLines(c.model), c.widget);
    EXPECT_EQ(ToGbkLines(c.widget), c.back);
  }
  EXPECT_EQ(ToGbkLines(QString::fromUtf16(u"x\u2029y\u2028z")), "x\r\ny\r\nz");
}

TEST(MessageBoxes, CarryTheApplicationTitleAndOneOk) {
  struct Case {
    BoxKind kind;
    QMessageBox::Icon icon;
  };
  for (const Case& c : {Case{BoxKind::Message, QMessageBox::NoIcon}, Case{BoxKind::Error, QMessageBox::Critical}}) {
    auto box = MakeBox(c.kind, "Port Error \xB6\xCB\xBF\xDA", nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Tarnwick"));
    EXPECT_EQ(box->text(), QStringLiteral("Port Error 端口"));
    EXPECT_EQ(box->icon(), c.icon);
    EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(box->buttons().size(), 1);
  }
}

TEST(MessageBoxes, TheFormsBoxesGoToTheSinkWhenOneIsSet) {
  auto form = qttest::MakeSampleForm();
  InstallMessageBoxes(*form, nullptr);
  std::vector<std::tuple<BoxKind, QString, QString>> shown;
  SetBoxSink([&](BoxKind k, const QString& title, const QString& text) { shown.emplace_back(k, title, text); });
  form->ShowMessage("Port Error");
  form->ShowError("");
  SetBoxSink({});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], std::make_tuple(BoxKind::Message, QStringLiteral("Tarnwick"), QStringLiteral("Port Error")));
  EXPECT_EQ(shown[1], std::make_tuple(BoxKind::Error, QStringLiteral("Tarnwick"), QString()));
}

TEST(GuiThread, RunsCallsFromOtherThreadsOnTheGuiThreadInOrder) {
  constexpr int kPerThread = 500;
  std::vector<int> seen;
  std::atomic<int> offThread{0};
  QThread* gui = QCoreApplication::instance()->thread();
  auto post = [&](int base) {
    for (int i = 0; i < kPerThread; ++i) {
      RunOnGuiThread([&, v = base + i] {
        if (QThread::currentThread() != gui) ++offThread;
        seen.push_back(v);
      });
    }
  };
  std::thread a(post, 0);
  std::thread b(post, 100000);
  a.join();
  b.join();
  QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(seen.size()), 2 * kPerThread, 10000);
  EXPECT_EQ(offThread.load(), 0);
  // Each thread's calls keep their order.
  int lastA = -1, lastB = -1;
  for (int v : seen) {
    int& last = v < 100000 ? lastA : lastB;
    EXPECT_GT(v, last);
    last = v;
  }
}

TEST(Logo, IsDrawnAtTheAskedSizeWithSeveralColours) {
  const QImage img = DrawLogo(QSize(72, 63)).toImage();
  ASSERT_EQ(img.size(), QSize(72, 63));
  std::set<QRgb> colours;
  for (int y = 0; y < img.height(); y += 3) {
    for (int x = 0; x < img.width(); x += 3) colours.insert(img.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 10u);
  EXPECT_EQ(qAlpha(img.pixel(36, 31)), 255);  // the middle is painted
}

}  // namespace
}  // namespace tw::qt
