// Ports that say what they are, and the box that says why one did not open,
// as the window shows them.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QPushButton>
#include <QToolTip>
#include <QtTest/QTest>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "app_fixture.h"
#include "pty_pair.h"
#include "child_process.h"
#include "qtview/item_hints.h"
#include "qtview/main_window.h"
#include "qtview/message_boxes.h"
#include "platform/serial_port.h"
#include "ui/gbk.h"
#include "sample_form.h"

namespace tw::qt {
namespace {

const QString kHint =
    QString::fromUtf8("CP2102 USB to UART Bridge Controller \u2014 Silicon Labs, serial 0001, 10c4:ea60");

// The colours in a strip of a list row.
std::set<QRgb> ColoursIn(const QImage& image, const QRect& strip) {
  std::set<QRgb> colours;
  const QRect r = strip.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) colours.insert(image.pixel(x, y));
  return colours;
}

TEST(ItemHints, TheListShowsEachPortsHintBesideItsPathAndTheBoxThePathAlone) {
  auto form = qttest::MakeSampleForm();
  MainWindow view(*form);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  auto& port = *form->FindAs<ui::ComboBox>("ComboBoxUartPort");
  auto* box = view.findChild<QComboBox*>(QStringLiteral("ComboBoxUartPort"));
  ASSERT_NE(box, nullptr);

  port.SetItems({"/dev/ttyUSB0", "/dev/ttyS0"}, {ui::GbkFromUtf8(kHint.toStdString()), ""});
  port.SetItemIndex(0);
  EXPECT_EQ(box->currentText(), QStringLiteral("/dev/ttyUSB0")) << "the closed box shows what is opened";
  EXPECT_EQ(box->itemText(0), QStringLiteral("/dev/ttyUSB0"));
  EXPECT_EQ(box->itemData(0, Qt::ToolTipRole).toString(), kHint);
  EXPECT_EQ(box->itemData(0, kItemHintRole).toString(), kHint);
  EXPECT_FALSE(box->itemData(1, Qt::ToolTipRole).isValid()) << "no hint, no tooltip";

  // Resting on the closed box names the chosen port.
  QHelpEvent rest(QEvent::ToolTip, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(box, &rest);
  EXPECT_EQ(QToolTip::text(), kHint);
  QToolTip::hideText();

  box->showPopup();
  QAbstractItemView* list = box->view();
  const QFontMetrics fm = list->fontMetrics();
  EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0)) << "the list opens wide enough for path and hint";
  EXPECT_GE(list->sizeHintForColumn(0),
            fm.horizontalAdvance(QStringLiteral("/dev/ttyUSB0")) + fm.horizontalAdvance(kHint));
  const QImage shot = list->viewport()->grab().toImage();
  const QRect row0 = list->visualRect(list->model()->index(0, 0));
  const QRect row1 = list->visualRect(list->model()->index(1, 0));
  // Right of the longer path, where only a hint can be.
  const int from = row0.left() + fm.horizontalAdvance(QStringLiteral("/dev/ttyUSB0")) + 2 * fm.averageCharWidth();
  const QRect hintStrip(from, row0.top() + 1, row0.right() - from - 4, row0.height() - 2);
  const QRect emptyStrip(from, row1.top() + 1, row1.right() - from - 4, row1.height() - 2);
  EXPECT_EQ(ColoursIn(shot, emptyStrip).size(), 1u) << "a port without a hint has nothing beside it";
  // The same row drawn once more without its hint: the strip must change.
  box->setItemData(0, QVariant(), kItemHintRole);
  const QImage bare = list->viewport()->grab().toImage();
  EXPECT_GT(ColoursIn(shot, hintStrip).size(), ColoursIn(bare, hintStrip).size()) << "the hint is drawn";
  EXPECT_TRUE(shot.copy(hintStrip) != bare.copy(hintStrip));
  box->hidePopup();

  // Refilled without hints: no tooltips are left behind.
  port.SetItems({"/dev/ttyS0"});
  EXPECT_FALSE(box->itemData(0, Qt::ToolTipRole).isValid());
}

// The real form in the real window: the dropped-down list describes the
// ports, and a click on Open with a port another program holds brings the
// box that names that program.
TEST(ItemHints, TheRealFormDescribesItsPortsAndSaysWhyOneDidNotOpen) {
  test::PtyPair pty{test::kModulePort};
  test::HoldingProcess holder("tw-holder", std::nullopt, [&] {
    return (new platform::SerialPort(std::vector<std::string> {}))->Open(pty.path());
  });
  ASSERT_TRUE(holder.Holds());

  test::AppFixture app;
  app.ports = {pty.path()};
  MainWindow window(app.form);
  InstallMessageBoxes(app.form, &window);
  std::vector<std::tuple<BoxKind, QString, QString>> shown;
  SetBoxSink([&](BoxKind k, const QString& title, const QString& text) { shown.emplace_back(k, title, text); });
  app.form.FormCreate();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  auto* ports = window.findChild<QComboBox*>(QStringLiteral("ComboBoxUartPort"));
  ASSERT_NE(ports, nullptr);
  ports->showPopup();  // the form refills the list as it drops down
  ASSERT_EQ(ports->count(), 1);
  EXPECT_EQ(ports->itemText(0), QString::fromStdString(pty.path()));
  EXPECT_EQ(ports->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("virtual (pseudo-terminal)"));
  ports->hidePopup();
  emit ports->activated(0);
  EXPECT_EQ(app.form.ComboBoxUartPort->Text(), pty.path());

  auto* open = window.findChild<QPushButton*>(QStringLiteral("ButtonOpenPort"));
  ASSERT_NE(open, nullptr);
  QTest::mouseClick(open, Qt::LeftButton);
  SetBoxSink({});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(std::get<0>(shown[0]), BoxKind::Message);
  EXPECT_EQ(std::get<1>(shown[0]), QStringLiteral("Tarnwick"));
  EXPECT_EQ(std::get<2>(shown[0]), QString::fromStdString(pty.path() + " is in use by tw-holder (PID " +
                                                          std::to_string(holder.Pid()) +
                                                          ").\nClose that program, then try again."));
  EXPECT_EQ(open->text(), QStringLiteral("Open"));
  EXPECT_FALSE(app.form.PortOpen());
}

}  // namespace
}  // namespace tw::qt
