// The window built from a form: structure, model-to-widget mirroring, the
// user's paths back into the model, and the timers.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "qtview/gbk.h"
#include "qtview/limited_edits.h"
#include "qtview/log_view.h"
#include "qtview/main_window.h"
#include "qtview/message_boxes.h"
#include "sample_form.h"

namespace tw::qt {
namespace {

using qttest::kChineseGbk;

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.reset();  // the window goes before its form
    form = qttest::MakeSampleForm();
    view = std::make_unique<MainWindow>(*form);
  }
  void Show() {
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  template <class W>
  W* Get(const char* name) {
    W* w = view->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  template <class C>
  C& Model(const char* name) {
    C* c = form->FindAs<C>(name);
    EXPECT_NE(c, nullptr) << name;
    return *c;
  }

  std::unique_ptr<ui::Form> form;
  std::unique_ptr<MainWindow> view;
};

// What a widget shows as its text, whatever its kind.
QString ShownText(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* m = qobject_cast<LimitedMemo*>(w)) return m->Text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  return {};
}

TEST_F(WindowTest, EveryControlHasItsWidgetNamePlaceAndStartState) {
  const std::map<ui::Kind, std::function<bool(QWidget*)>> isRightKind = {
      {ui::Kind::Label, [](QWidget* w) { return qobject_cast<QLabel*>(w) != nullptr; }},
      {ui::Kind::Edit, [](QWidget* w) { return qobject_cast<QLineEdit*>(w) != nullptr; }},
      {ui::Kind::Memo, [](QWidget* w) { return qobject_cast<LimitedMemo*>(w) != nullptr; }},
      {ui::Kind::RichEdit, [](QWidget* w) { return qobject_cast<LogView*>(w) != nullptr; }},
      {ui::Kind::ComboBox,
       [](QWidget* w) {
         auto* c = qobject_cast<QComboBox*>(w);
         return c && !c->isEditable();
       }},
      {ui::Kind::Button, [](QWidget* w) { return qobject_cast<QPushButton*>(w) != nullptr; }},
      {ui::Kind::RadioButton,
       [](QWidget* w) {
         auto* r = qobject_cast<QRadioButton*>(w);
         return r && !r->autoExclusive();
       }},
      {ui::Kind::CheckBox, [](QWidget* w) { return qobject_cast<QCheckBox*>(w) != nullptr; }},
      {ui::Kind::GroupBox, [](QWidget* w) { return qobject_cast<QGroupBox*>(w) != nullptr; }},
      {ui::Kind::Image,
       [](QWidget* w) {
         auto* l = qobject_cast<QLabel*>(w);
         return l && l->pixmap().size() == QSize(72, 63);
       }},
  };
  ASSERT_FALSE(form->All().empty());
  for (ui::Control* c : form->All()) {
    SCOPED_TRACE(c->Name());
    QWidget* w = view->WidgetFor(*c);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName().toStdString(), c->Name());
    EXPECT_EQ(w->parentWidget(), view->WidgetFor(*c->Parent()));
    EXPECT_TRUE(isRightKind.at(c->GetKind())(w));
    const ui::Rect r = c->Bounds();
    if (c->GetKind() == ui::Kind::Label && (r.w == 0 || r.h == 0)) {
      EXPECT_EQ(w->pos(), QPoint(r.x, r.y));
      EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(ShownText(w)));
      EXPECT_GE(w->height(), w->fontMetrics().height());
    } else {
      EXPECT_EQ(w->geometry(), QRect(r.x, r.y, r.w, r.h));
    }
    EXPECT_EQ(w->isHidden(), !c->Visible());
    EXPECT_EQ(w->testAttribute(Qt::WA_ForceDisabled), !c->Enabled());
    if (c->GetKind() != ui::Kind::Image && c->GetKind() != ui::Kind::RichEdit) {
      const QString expected =
          c->GetKind() == ui::Kind::Memo ? FromGbkLines(c->Text()) : FromGbk(c->Text());
      EXPECT_EQ(ShownText(w), expected);
    }
    if (auto* cc = dynamic_cast<ui::CheckControl*>(c)) {
      EXPECT_EQ(static_cast<QAbstractButton*>(w)->isChecked(), cc->Checked());
    }
    if (auto* cb = dynamic_cast<ui::ComboBox*>(c)) {
      auto* box = static_cast<QComboBox*>(w);
      ASSERT_EQ(box->count(), static_cast<int>(cb->Items().size()));
      for (int i = 0; i < box->count(); ++i) EXPECT_EQ(box->itemText(i), FromGbk(cb->Items()[i]));
      EXPECT_EQ(box->currentIndex(), cb->ItemIndex());
    }
    if (auto* e = dynamic_cast<ui::Edit*>(c)) {
      const bool ro = e->GetKind() == ui::Kind::Memo ? static_cast<QPlainTextEdit*>(w)->isReadOnly()
                                                     : static_cast<QLineEdit*>(w)->isReadOnly();
      EXPECT_EQ(ro, e->ReadOnly());
    }
  }
}

TEST_F(WindowTest, WindowIsFixedAlwaysOnTopWithoutMaximize) {
  EXPECT_EQ(view->size(), QSize(712, 674));
  EXPECT_EQ(view->minimumSize(), QSize(712, 674));
  EXPECT_EQ(view->maximumSize(), QSize(712, 674));
  const Qt::WindowFlags flags = view->windowFlags();
  for (Qt::WindowType f : {Qt::Window, Qt::CustomizeWindowHint, Qt::WindowTitleHint, Qt::WindowSystemMenuHint,
                           Qt::WindowMinimizeButtonHint, Qt::WindowCloseButtonHint, Qt::WindowStaysOnTopHint}) {
    EXPECT_TRUE(flags.testFlag(f)) << f;
  }
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(view->windowTitle(), QStringLiteral("Tarnwick V2.1.9"));
  EXPECT_EQ(view->font().pixelSize(), 11);
}

TEST_F(WindowTest, FirstShowCentresTheWindowOnItsScreen) {
  Show();
  const QRect area = view->screen()->availableGeometry();
  EXPECT_EQ(view->pos(), QPoint(area.x() + (area.width() - 712) / 2, area.y() + (area.height() - 674) / 2));
}

TEST_F(WindowTest, ChineseAndLatinTextFindRealGlyphs) {
  QTextLayout layout(QStringLiteral("读取模块信息 AT+NAME"), view->font());
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  bool sawCjkFont = false;
  const auto runs = layout.glyphRuns();
  ASSERT_FALSE(runs.isEmpty());
  for (const QGlyphRun& run : runs) {
    for (quint32 g : run.glyphIndexes()) EXPECT_NE(g, 0u) << run.rawFont().familyName().toStdString();
    if (run.rawFont().familyName().contains(QStringLiteral("WenQuanYi"))) sawCjkFont = true;
  }
  EXPECT_TRUE(sawCjkFont);
}

struct MirrorCase {
  const char* what;
  std::function<void(ui::Form&)> change;
  std::function<void(MainWindow&, ui::Form&)> check;
};

QWidget* W(MainWindow& v, const char* name) { return v.findChild<QWidget*>(QString::fromLatin1(name)); }

TEST_F(WindowTest, ModelChangesReachTheWidgets) {
  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  const std::vector<MirrorCase> cases = {
      {"label text", [](ui::Form& f) { f.Find("LabelPortSelected")->SetText("Port:"); },
       [](MainWindow& v, ui::Form&) { EXPECT_EQ(ShownText(W(v, "LabelPortSelected")), "Port:"); }},
      {"auto-sized label follows its text",
       [](ui::Form& f) { f.Find("LabelDeviceName")->SetText("A much longer device name caption:"); },
       [](MainWindow& v, ui::Form&) {
         QWidget* w = W(v, "LabelDeviceName");
         EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(QStringLiteral("A much longer device name caption:")));
       }},
      {"edit text beyond its typing limit is shown whole",
       [twenty](ui::Form& f) { f.Find("EditPinCode")->SetText(twenty); },
       [twenty](MainWindow& v, ui::Form&) { EXPECT_EQ(ShownText(W(v, "EditPinCode")).toStdString(), twenty); }},
      {"button caption in GBK", [](ui::Form& f) { f.Find("ButtonOpenPort")->SetText(kChineseGbk); },
       [](MainWindow& v, ui::Form&) { EXPECT_EQ(ShownText(W(v, "ButtonOpenPort")), QStringLiteral("中文")); }},
      {"group box title", [](ui::Form& f) { f.Find("GroupBoxPortSetting")->SetText("Uart Settings"); },
       [](MainWindow& v, ui::Form&) { EXPECT_EQ(ShownText(W(v, "GroupBoxPortSetting")), "Uart Settings"); }},
      {"radio and check captions",
       [](ui::Form& f) {
         f.Find("RadioButtonSppSlave")->SetText("SPP Slave");
         f.Find("CheckBoxLedEnable")->SetText("LED Enable");
       },
       [](MainWindow& v, ui::Form&) {
         EXPECT_EQ(ShownText(W(v, "RadioButtonSppSlave")), "SPP Slave");
         EXPECT_EQ(ShownText(W(v, "CheckBoxLedEnable")), "LED Enable");
       }},
      {"window title", [](ui::Form& f) { f.SetText(std::string("Tarnwick ") + kChineseGbk); },
       [](MainWindow& v, ui::Form&) { EXPECT_EQ(v.windowTitle(), QStringLiteral("Tarnwick 中文")); }},
      {"enabled both ways",
       [](ui::Form& f) {
         f.Find("ButtonSendCommand")->SetEnabled(true);
         f.Find("EditDeviceName")->SetEnabled(false);
       },
       [](MainWindow& v, ui::Form&) {
         EXPECT_TRUE(W(v, "ButtonSendCommand")->isEnabled());
         EXPECT_FALSE(W(v, "EditDeviceName")->isEnabled());
       }},
      {"a disabled group box disables its children",
       [](ui::Form& f) { f.Find("GroupBoxHid")->SetEnabled(false); },
       [](MainWindow& v, ui::Form&) { EXPECT_FALSE(W(v, "ButtonHidMouseLeft")->isEnabled()); }},
      {"visible both ways",
       [](ui::Form& f) {
         f.Find("RadioButtonLinkModeLoopback")->SetVisible(true);
         f.Find("CheckBoxLedEnable")->SetVisible(false);
       },
       [](MainWindow& v, ui::Form&) {
         EXPECT_FALSE(W(v, "RadioButtonLinkModeLoopback")->isHidden());
         EXPECT_TRUE(W(v, "CheckBoxLedEnable")->isHidden());
       }},
      {"checking a radio button unchecks its sibling",
       [](ui::Form& f) { f.FindAs<ui::RadioButton>("RadioButtonLanguageChinese")->SetChecked(true); },
       [](MainWindow& v, ui::Form&) {
         EXPECT_TRUE(static_cast<QAbstractButton*>(W(v, "RadioButtonLanguageChinese"))->isChecked());
         EXPECT_FALSE(static_cast<QAbstractButton*>(W(v, "RadioButtonLanguageEnglish"))->isChecked());
       }},
      {"the program unchecks a radio button",
       [](ui::Form& f) { f.FindAs<ui::RadioButton>("RadioButtonLanguageEnglish")->SetChecked(false); },
       [](MainWindow& v, ui::Form&) {
         EXPECT_FALSE(static_cast<QAbstractButton*>(W(v, "RadioButtonLanguageEnglish"))->isChecked());
       }},
      {"check box", [](ui::Form& f) { f.FindAs<ui::CheckBox>("CheckBoxLedEnable")->SetChecked(true); },
       [](MainWindow& v, ui::Form&) {
         EXPECT_TRUE(static_cast<QAbstractButton*>(W(v, "CheckBoxLedEnable"))->isChecked());
       }},
      {"new items clear the selection",
       [](ui::Form& f) { f.FindAs<ui::ComboBox>("ComboBoxUartPort")->SetItems({"ttyS0", "ttyUSB1"}); },
       [](MainWindow& v, ui::Form&) {
         auto* c = static_cast<QComboBox*>(W(v, "ComboBoxUartPort"));
         ASSERT_EQ(c->count(), 2);
         EXPECT_EQ(c->itemText(1), "ttyUSB1");
         EXPECT_EQ(c->currentIndex(), -1);
       }},
      {"item index and combo text",
       [](ui::Form& f) {
         f.FindAs<ui::ComboBox>("ComboBoxUartPort")->SetItemIndex(3);
         f.Find("ComboBoxBaudrate")->SetText("115200");
       },
       [](MainWindow& v, ui::Form&) {
         EXPECT_EQ(static_cast<QComboBox*>(W(v, "ComboBoxUartPort"))->currentText(), "COM4");
         EXPECT_EQ(static_cast<QComboBox*>(W(v, "ComboBoxBaudrate"))->currentIndex(), 3);
       }},
      {"bounds", [](ui::Form& f) { f.Find("EditDeviceName")->SetBounds({400, 90, 150, 24}); },
       [](MainWindow& v, ui::Form&) { EXPECT_EQ(W(v, "EditDeviceName")->geometry(), QRect(400, 90, 150, 24)); }},
      {"read-only edit and memo",
       [](ui::Form& f) {
         f.FindAs<ui::Edit>("EditDeviceName")->SetReadOnly(true);
         f.FindAs<ui::Edit>("EditBluetoothAddress")->SetReadOnly(false);
         f.FindAs<ui::Memo>("MemoCommand")->SetReadOnly(true);
       },
       [](MainWindow& v, ui::Form&) {
         EXPECT_TRUE(static_cast<QLineEdit*>(W(v, "EditDeviceName"))->isReadOnly());
         EXPECT_FALSE(static_cast<QLineEdit*>(W(v, "EditBluetoothAddress"))->isReadOnly());
         EXPECT_TRUE(static_cast<QPlainTextEdit*>(W(v, "MemoCommand"))->isReadOnly());
       }},
      {"memo line breaks", [](ui::Form& f) { f.Find("MemoCommand")->SetText("AT\r\nAT+NAME?\r\n"); },
       [](MainWindow& v, ui::Form&) {
         EXPECT_EQ(static_cast<LimitedMemo*>(W(v, "MemoCommand"))->toPlainText(), "AT\nAT+NAME?\n");
       }},
      {"widening the window keeps it fixed", [](ui::Form& f) { f.SetWidth(1000); },
       [](MainWindow& v, ui::Form&) {
         EXPECT_EQ(v.size(), QSize(992, 674));
         EXPECT_EQ(v.minimumSize(), v.maximumSize());
       }},
      {"narrowing it again",
       [](ui::Form& f) {
         f.SetWidth(1000);
         f.SetWidth(720);
       },
       [](MainWindow& v, ui::Form&) {
         EXPECT_EQ(v.size(), QSize(712, 674));
         EXPECT_EQ(v.maximumSize(), QSize(712, 674));
       }},
  };
  for (const MirrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();  // a fresh form and window per case
    c.change(*form);
    c.check(*view, *form);
  }
}

// ---- the user's paths ----

TEST_F(WindowTest, ButtonClicksAndMouseButtonsReachTheModel) {
  Show();
  std::vector<std::string> events;
  auto& left = Model<ui::Control>("ButtonHidMouseLeft");
  left.OnMouseDown = [&] { events.push_back("down"); };
  left.OnClick = [&] { events.push_back("click"); };
  left.OnMouseUp = [&] { events.push_back("up"); };
  QTest::mouseClick(Get<QPushButton>("ButtonHidMouseLeft"), Qt::LeftButton);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "click", "up"}));

  // A press that disables the button still gets its release.
  events.clear();
  left.OnMouseDown = [&] {
    events.push_back("down");
    left.SetEnabled(false);
  };
  auto* button = Get<QPushButton>("ButtonHidMouseLeft");
  QTest::mousePress(button, Qt::LeftButton);
  QTest::mouseRelease(button, Qt::LeftButton);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));

  int clicks = 0;
  Model<ui::Control>("ButtonSendCommand").OnClick = [&] { ++clicks; };
  QTest::mouseClick(Get<QPushButton>("ButtonSendCommand"), Qt::LeftButton);  // disabled at design
  EXPECT_EQ(clicks, 0);
  Model<ui::Control>("ButtonSendCommand").SetEnabled(true);
  QTest::mouseClick(Get<QPushButton>("ButtonSendCommand"), Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

TEST_F(WindowTest, RadioButtonClicksLetTheModelDecide) {
  Show();
  std::map<std::string, int> clicks;
  for (const char* name : {"RadioButtonSppMaster", "RadioButtonSppSlave", "RadioButtonSppMasterMulti"}) {
    Model<ui::Control>(name).OnClick = [&clicks, name] { ++clicks[name]; };
  }
  auto* master = Get<QRadioButton>("RadioButtonSppMaster");
  auto* slave = Get<QRadioButton>("RadioButtonSppSlave");
  struct Step {
    QRadioButton* target;
    const char* name;
    int masterClicks, slaveClicks;
    bool masterChecked, slaveChecked;
  };
  const std::vector<Step> steps = {
      {slave, "unchecked slave", 0, 1, false, true},
      {slave, "the checked one raises nothing", 0, 1, false, true},
      {master, "the other one takes the check", 1, 1, true, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    QTest::mouseClick(s.target, Qt::LeftButton);
    EXPECT_EQ(clicks["RadioButtonSppMaster"], s.masterClicks);
    EXPECT_EQ(clicks["RadioButtonSppSlave"], s.slaveClicks);
    EXPECT_EQ(master->isChecked(), s.masterChecked);
    EXPECT_EQ(slave->isChecked(), s.slaveChecked);
    EXPECT_EQ(Model<ui::RadioButton>("RadioButtonSppMaster").Checked(), s.masterChecked);
    EXPECT_EQ(Model<ui::RadioButton>("RadioButtonSppSlave").Checked(), s.slaveChecked);
  }
  QTest::mouseClick(Get<QRadioButton>("RadioButtonSppMasterMulti"), Qt::LeftButton);  // disabled
  EXPECT_EQ(clicks["RadioButtonSppMasterMulti"], 0);
  EXPECT_FALSE(Get<QRadioButton>("RadioButtonSppMasterMulti")->isChecked());
}

TEST_F(WindowTest, CheckBoxClicksToggleThroughTheModel) {
  Show();
  int clicks = 0;
  auto& led = Model<ui::CheckBox>("CheckBoxLedEnable");
  led.OnClick = [&] { ++clicks; };
  auto* box = Get<QCheckBox>("CheckBoxLedEnable");
  for (bool expected : {true, false}) {
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(led.Checked(), expected);
    EXPECT_EQ(box->isChecked(), expected);
  }
  EXPECT_EQ(clicks, 2);
}

TEST_F(WindowTest, OnlyTheUsersPickRaisesTheChange) {
  Show();
  auto& baud = Model<ui::ComboBox>("ComboBoxBaudrate");
  int changes = 0;
  baud.OnChange = [&] { ++changes; };
  auto* box = Get<QComboBox>("ComboBoxBaudrate");

  box->setFocus();
  QTest::keyClick(box, Qt::Key_Down);
  EXPECT_EQ(baud.ItemIndex(), 3);
  EXPECT_EQ(changes, 1);

  baud.SetItemIndex(0);
  EXPECT_EQ(box->currentIndex(), 0);
  EXPECT_EQ(changes, 1);

  emit box->activated(0);  // the same item picked again still counts
  EXPECT_EQ(changes, 2);
}

TEST_F(WindowTest, DropDownRefillsTheListBeforeItOpens) {
  Show();
  auto& port = Model<ui::ComboBox>("ComboBoxUartPort");
  auto* box = Get<QComboBox>("ComboBoxUartPort");
  int dropped = 0;
  int shownBefore = -1;
  port.OnDropDown = [&] {
    ++dropped;
    shownBefore = box->view()->isVisible() ? 1 : 0;
    port.SetItems({"ttyUSB0", "ttyUSB1", "ttyACM0"});
    port.SetItemIndex(0);
  };
  box->showPopup();
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(shownBefore, 0);
  EXPECT_EQ(box->view()->model()->rowCount(), 3);
  EXPECT_EQ(box->itemText(2), "ttyACM0");
  box->hidePopup();
}

TEST_F(WindowTest, TypingStopsAtTheLimitButProgramTextsStayWhole) {
  Show();
  auto& pin = Model<ui::Edit>("EditPinCode");
  auto* edit = Get<QLineEdit>("EditPinCode");
  pin.SetText("");
  edit->setFocus();
  QTest::keyClicks(edit, "1234567890");
  EXPECT_EQ(edit->text(), "12345678");
  EXPECT_EQ(pin.Text(), "12345678");

  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  pin.SetText(twenty);
  EXPECT_EQ(edit->text().toStdString(), twenty);
  edit->end(false);
  QTest::keyClicks(edit, "x");
  EXPECT_EQ(pin.Text(), twenty);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(pin.Text(), twenty.substr(0, 19));
  EXPECT_EQ(edit->text().toStdString(), twenty.substr(0, 19));

  // Typing with no limit, and into a read-only edit.
  auto* name = Get<QLineEdit>("EditDeviceName");
  name->end(false);
  QTest::keyClick(name, Qt::Key_Space);
  QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QStringLiteral("中"), Qt::NoModifier);
  EXPECT_EQ(Model<ui::Edit>("EditDeviceName").Text(), std::string("QM-32 Demo \xD6\xD0"));
  auto* address = Get<QLineEdit>("EditBluetoothAddress");
  QTest::keyClicks(address, "zz");
  EXPECT_EQ(Model<ui::Edit>("EditBluetoothAddress").Text(), "12:34:56:AB:CD:EF");
}

TEST_F(WindowTest, MemoTypingCountsLineBreaksAndHoldsTheLimit) {
  Show();
  auto& memo = Model<ui::Memo>("MemoCommand");  // limit 255
  auto* widget = Get<LimitedMemo>("MemoCommand");
  struct Case {
    const char* what;
    std::string start;
    std::function<void(LimitedMemo*)> act;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a line break reaches the model as CR LF", "AT", [](LimitedMemo* m) { QTest::keyClick(m, Qt::Key_Return); },
       "AT\r\n"},
      {"typing stops at the limit", std::string(253, 'a'), [](LimitedMemo* m) { QTest::keyClicks(m, "bcd"); },
       std::string(253, 'a') + "bc"},
      {"a line break needs room for two", std::string(254, 'a'),
       [](LimitedMemo* m) { QTest::keyClick(m, Qt::Key_Return); }, std::string(254, 'a')},
      {"a paste is cut to the room left", std::string(250, 'a'),
       [](LimitedMemo* m) { m->insertPlainText(QStringLiteral("0123456789")); }, std::string(250, 'a') + "01234"},
      {"a longer program text takes no typing", std::string(300, 'a'),
       [](LimitedMemo* m) { QTest::keyClicks(m, "b"); }, std::string(300, 'a')},
      {"but deleting from it works", std::string(300, 'a'),
       [](LimitedMemo* m) { QTest::keyClick(m, Qt::Key_Backspace); }, std::string(299, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    memo.SetText(c.start);
    widget->setFocus();
    widget->moveCursor(QTextCursor::End);
    c.act(widget);
    EXPECT_EQ(memo.Text(), c.expected);
    EXPECT_EQ(ToGbkLines(widget->Text()), c.expected);
  }
}

TEST_F(WindowTest, HandlerErrorsFromUserEventsReachTheErrorBox) {
  Show();
  std::vector<std::pair<BoxKind, QString>> boxes;
  InstallMessageBoxes(*form, view.get());
  SetBoxSink([&](BoxKind k, const QString& title, const QString& text) {
    EXPECT_EQ(title, QStringLiteral("Tarnwick"));
    boxes.emplace_back(k, text);
  });
  Model<ui::Control>("ButtonOpenPort").OnClick = [] { throw std::runtime_error("port busy"); };
  QTest::mouseClick(Get<QPushButton>("ButtonOpenPort"), Qt::LeftButton);
  form->ShowMessage(std::string("Port Error ") + kChineseGbk);
  SetBoxSink({});
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], std::make_pair(BoxKind::Error, QStringLiteral("port busy")));
  EXPECT_EQ(boxes[1], std::make_pair(BoxKind::Message, QStringLiteral("Port Error 中文")));
}

// ---- timers ----

TEST_F(WindowTest, ModelTimersRunOnTheQtLoop) {
  auto* fast = form->Timers()[1];
  ASSERT_EQ(fast->Name(), "TimerFast");
  int ticks = 0;
  fast->OnTimer = [&] { ++ticks; };
  QTimer* qtimer = view->TimerFor(*fast);
  ASSERT_NE(qtimer, nullptr);
  EXPECT_FALSE(qtimer->isActive());

  fast->SetEnabled(true);
  QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 5000);

  fast->SetEnabled(false);
  EXPECT_FALSE(qtimer->isActive());
  const int stopped = ticks;
  QTest::qWait(100);
  EXPECT_EQ(ticks, stopped);

  // Re-enabling and a new interval both start the count afresh.
  auto* slow = form->Timers()[0];
  slow->SetEnabled(true);
  QTimer* slowTimer = view->TimerFor(*slow);
  QTest::qWait(300);
  slow->SetEnabled(false);
  slow->SetEnabled(true);
  EXPECT_GT(slowTimer->remainingTime(), 850);
  QTest::qWait(300);
  slow->SetInterval(2000);
  EXPECT_EQ(slowTimer->interval(), 2000);
  EXPECT_GT(slowTimer->remainingTime(), 1850);
}

TEST_F(WindowTest, TimersAlreadyRunningAtBuildStart) {
  view.reset();
  form->Timers()[1]->SetEnabled(true);
  int ticks = 0;
  form->Timers()[1]->OnTimer = [&] { ++ticks; };
  view = std::make_unique<MainWindow>(*form);
  QTRY_VERIFY_WITH_TIMEOUT(ticks >= 1, 5000);
}

}  // namespace
}  // namespace tw::qt
