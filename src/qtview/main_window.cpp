#include "qtview/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <functional>

#include "qtview/caption_fit.h"
#include "qtview/gbk.h"
#include "qtview/item_hints.h"
#include "qtview/limited_edits.h"
#include "qtview/log_view.h"
#include "qtview/logo.h"

namespace tw::qt {

namespace {

// A push button that also reports a mouse button going down on it and the
// same button coming up, whichever button it is, as the model's buttons
// expect. Only the left button clicks.
class ModelButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
  std::function<void()> onDown, onUp;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    QPushButton::mousePressEvent(e);
    const bool pressed = e->button() == Qt::LeftButton ? isDown() : isEnabled() && rect().contains(e->position().toPoint());
    if (pressed && !held_) {
      held_ = true;
      heldButton_ = e->button();
      if (onDown) onDown();
    }
    if (e->button() != Qt::LeftButton && held_) e->accept();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QPushButton::mouseReleaseEvent(e);
    if (e->button() == heldButton_) Release();
  }
  void changeEvent(QEvent* e) override {
    QPushButton::changeEvent(e);
    // A disabled widget hears no release; the press still gets its end.
    if (e->type() == QEvent::EnabledChange && !isEnabled()) Release();
  }

 private:
  void Release() {
    if (!held_) return;
    held_ = false;
    if (onUp) onUp();
  }
  bool held_ = false;
  Qt::MouseButton heldButton_ = Qt::NoButton;
};

// Radio buttons and check boxes leave their state to the model: a click only
// reports, and the model's answer is mirrored back. (Qt would ignore
// unchecking an auto-exclusive radio button the model unchecks.)
template <class Base>
class ModelCheck : public Base {
 public:
  explicit ModelCheck(QWidget* parent) : Base(parent) { this->setAutoExclusive(false); }

 protected:
  void nextCheckState() override {}
};

// A drop-down list whose items the model may refill as it drops down.
class DropDownList : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> onDropDown;
  void showPopup() override {
    if (onDropDown) onDropDown();
    QComboBox::showPopup();
  }
};

QFont WindowFont() {
  QFont f;
  // The layout was drawn for a narrow 8-point face; the condensed face keeps
  // captions inside the room the layout gives them.
  f.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans"),
                 QStringLiteral("WenQuanYi Micro Hei")});
  f.setPixelSize(11);
  return f;
}

QStringList ItemsOf(const ui::ComboBox& c) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(c.Items().size()));
  for (const std::string& s : c.Items()) list << FromGbk(s);
  return list;
}

constexpr char kAutoSize[] = "twAutoSize";

}  // namespace

MainWindow::MainWindow(ui::Form& form, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      form_(form) {
  setObjectName(QString::fromStdString(form.Name()));
  setFont(WindowFont());
  // Group box titles sit on the frame line, so the frame keeps the whole
  // height the layout gives the box.
  // (A style sheet takes over font inheritance, so it names the font too.)
  setStyleSheet(QStringLiteral("QWidget { font-family: 'DejaVu Sans Condensed', 'DejaVu Sans', 'WenQuanYi Micro Hei';"
                               " font-size: 11px; }"
                               "QGroupBox { border: 1px solid #b8b8b8; border-radius: 2px; margin-top: 6px; }"
                               "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                               " left: 7px; top: 0px; padding: 0 2px; }"));
  widgets_[&form_] = this;
  for (ui::Control* c : form_.All()) {
    QWidget* parentWidget = c->Parent() ? WidgetFor(*c->Parent()) : nullptr;
    Build(*c, parentWidget ? parentWidget : this);
  }
  ApplyAll(form_, this);
  // Only now are all the neighbours in place that bound a caption's room.
  for (auto& [control, w] : widgets_) FitCaption(*w);

  for (ui::Timer* t : form_.Timers()) {
    auto* timer = new QTimer(this);
    timer->setObjectName(QString::fromStdString(t->Name()));
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [t] { t->Tick(); });
    timers_[t] = timer;
    TimerChanged(*t);
  }
  form_.SetObserver(this);
}

MainWindow::~MainWindow() {
  if (form_.GetObserver() == this) form_.SetObserver(nullptr);
}

QWidget* MainWindow::WidgetFor(const ui::Control& c) const {
  auto it = widgets_.find(&c);
  return it == widgets_.end() ? nullptr : it->second;
}

LogView* MainWindow::LogFor(const ui::RichEdit& log) const { return dynamic_cast<LogView*>(WidgetFor(log)); }

QTimer* MainWindow::TimerFor(const ui::Timer& t) const {
  auto it = timers_.find(&t);
  return it == timers_.end() ? nullptr : it->second;
}

QWidget* MainWindow::Build(ui::Control& c, QWidget* parent) {
  QWidget* w = nullptr;
  switch (c.GetKind()) {
    case ui::Kind::Form:
      return nullptr;
    case ui::Kind::Label: {
      auto* l = new QLabel(parent);
      l->setTextFormat(Qt::PlainText);
      // The designer's labels draw their text from the top left.
      l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      w = l;
      break;
    }
    case ui::Kind::Edit: {
      auto& e = static_cast<ui::Edit&>(c);
      auto* le = new LimitedLineEdit(parent);
      le->SetTypingLimit(e.MaxLength());
      connect(le, &QLineEdit::textEdited, this, [&e](const QString& t) { e.UserSetText(ToGbk(t)); });
      w = le;
      break;
    }
    case ui::Kind::Memo: {
      auto& e = static_cast<ui::Edit&>(c);
      auto* m = new LimitedMemo(parent);
      m->SetTypingLimit(e.MaxLength());
      m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      m->setVerticalScrollBarPolicy(e.ScrollBars() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
      m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      m->setTabChangesFocus(true);
      connect(m, &LimitedMemo::UserEdited, this, [&e](const QString& t) { e.UserSetText(ToGbkLines(t)); });
      w = m;
      break;
    }
    case ui::Kind::RichEdit: {
      auto& r = static_cast<ui::RichEdit&>(c);
      auto* log = new LogView(parent);
      log->setVerticalScrollBarPolicy(r.ScrollBars() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
      // Lines wrap at the widget's width, so no horizontal scrolling is needed.
      log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      log->SetChineseWhen([&form = form_] { return form.ShowsChinese(); });
      std::size_t pos = 0;
      const std::string text = r.Text();
      for (const ui::RichEdit::Run& run : r.Runs()) {
        log->Append(std::string_view(text).substr(pos, run.length), run.colour);
        pos += run.length;
      }
      log->Flush();
      w = log;
      break;
    }
    case ui::Kind::ComboBox: {
      auto& cb = static_cast<ui::ComboBox&>(c);
      auto* dd = new DropDownList(parent);
      dd->setEditable(false);
      dd->onDropDown = [&cb] { cb.UserDropDown(); };
      // activated is the user's pick only; setCurrentIndex never raises it.
      connect(dd, &QComboBox::activated, this, [&cb, dd](int index) {
        cb.UserPick(index);
        // The model may have refused or chosen otherwise.
        if (dd->currentIndex() != cb.ItemIndex()) {
          QSignalBlocker block(dd);
          dd->setCurrentIndex(cb.ItemIndex());
        }
      });
      w = dd;
      break;
    }
    case ui::Kind::Button: {
      auto* b = new ModelButton(parent);
      b->onDown = [&c] { c.UserMouseDown(); };
      b->onUp = [&c] { c.UserMouseUp(); };
      connect(b, &QPushButton::clicked, this, [&c] { c.UserClick(); });
      w = b;
      break;
    }
    case ui::Kind::RadioButton:
    case ui::Kind::CheckBox: {
      QAbstractButton* b = nullptr;
      if (c.GetKind() == ui::Kind::RadioButton) {
        b = new ModelCheck<QRadioButton>(parent);
      } else {
        b = new ModelCheck<QCheckBox>(parent);
      }
      connect(b, &QAbstractButton::clicked, this, [&c] { c.UserClick(); });
      w = b;
      break;
    }
    case ui::Kind::GroupBox:
      w = new QGroupBox(parent);
      break;
    case ui::Kind::Image: {
      auto* l = new QLabel(parent);
      const ui::Rect r = c.Bounds();
      l->setAlignment(Qt::AlignCenter);
      l->setPixmap(DrawLogo(QSize(r.w > 0 ? r.w : 72, r.h > 0 ? r.h : 63)));
      w = l;
      break;
    }
  }
  w->setObjectName(QString::fromStdString(c.Name()));
  const ui::Rect r = c.Bounds();
  w->setProperty(kAutoSize, c.GetKind() == ui::Kind::Label && (r.w == 0 || r.h == 0));
  widgets_[&c] = w;
  ApplyAll(c, w);
  return w;
}

void MainWindow::ApplyAll(ui::Control& c, QWidget* w) {
  for (ui::Prop p : {ui::Prop::Items, ui::Prop::ItemIndex, ui::Prop::Text, ui::Prop::Checked, ui::Prop::ReadOnly,
                     ui::Prop::Bounds, ui::Prop::Enabled}) {
    Apply(c, w, p);
  }
  if (!c.Visible()) Apply(c, w, ui::Prop::Visible);
}

void MainWindow::Changed(ui::Control& c, ui::Prop p) {
  QWidget* w = WidgetFor(c);
  if (!w) return;
  Apply(c, w, p);
  if (p == ui::Prop::Text) {
    FitCaption(*w);
  } else if (p == ui::Prop::Bounds || p == ui::Prop::Visible) {
    // The rooms of its neighbours, or of what it holds, may have changed.
    FitCaptionsOf(w == this ? *this : *w->parentWidget());
  }
}

void MainWindow::Apply(ui::Control& c, QWidget* w, ui::Prop p) {
  const ui::Kind kind = c.GetKind();
  switch (p) {
    case ui::Prop::Enabled:
      w->setEnabled(c.Enabled());
      return;
    case ui::Prop::Visible:
      w->setVisible(c.Visible());
      return;
    case ui::Prop::Bounds: {
      const ui::Rect r = c.Bounds();
      if (kind == ui::Kind::Form) {
        setFixedSize(r.w, r.h);
      } else if (w->property(kAutoSize).toBool()) {
        w->move(r.x, r.y);
        w->adjustSize();
      } else {
        w->setGeometry(r.x, r.y, r.w, r.h);
      }
      return;
    }
    case ui::Prop::ReadOnly:
      if (auto* le = qobject_cast<QLineEdit*>(w)) le->setReadOnly(static_cast<ui::Edit&>(c).ReadOnly());
      if (auto* m = qobject_cast<QPlainTextEdit*>(w); m && kind == ui::Kind::Memo) {
        m->setReadOnly(static_cast<ui::Edit&>(c).ReadOnly());
      }
      return;
    case ui::Prop::Checked:
      if (kind == ui::Kind::RadioButton || kind == ui::Kind::CheckBox) {
        auto* b = static_cast<QAbstractButton*>(w);
        QSignalBlocker block(b);
        b->setChecked(static_cast<ui::CheckControl&>(c).Checked());
      }
      return;
    case ui::Prop::Items:
    case ui::Prop::ItemIndex:
      if (kind == ui::Kind::ComboBox) {
        auto& cb = static_cast<ui::ComboBox&>(c);
        auto* dd = static_cast<QComboBox*>(w);
        QSignalBlocker block(dd);
        if (p == ui::Prop::Items) {
          dd->clear();
          dd->addItems(ItemsOf(cb));
          ShowItemHints(*dd, cb.ItemHints());
        }
        dd->setCurrentIndex(cb.ItemIndex());
      }
      return;
    case ui::Prop::Text:
      break;
  }

  switch (kind) {
    case ui::Kind::Form:
      setWindowTitle(FromGbk(c.Text()));
      break;
    case ui::Kind::Label: {
      auto* l = static_cast<QLabel*>(w);
      l->setText(FromGbk(c.Text()));
      if (l->property(kAutoSize).toBool()) l->adjustSize();
      break;
    }
    case ui::Kind::Edit:
      static_cast<LimitedLineEdit*>(w)->SetProgramText(FromGbk(c.Text()));
      break;
    case ui::Kind::Memo:
      static_cast<LimitedMemo*>(w)->SetProgramText(FromGbkLines(c.Text()));
      break;
    case ui::Kind::Button:
    case ui::Kind::RadioButton:
    case ui::Kind::CheckBox:
      static_cast<QAbstractButton*>(w)->setText(FromGbk(c.Text()));
      break;
    case ui::Kind::GroupBox:
      static_cast<QGroupBox*>(w)->setTitle(FromGbk(c.Text()));
      break;
    case ui::Kind::RichEdit:  // its text travels as appends
    case ui::Kind::ComboBox:  // its text is the selected item
    case ui::Kind::Image:
      break;
  }
}

void MainWindow::LogAppended(ui::RichEdit& log, std::string_view text, ui::Colour colour) {
  if (LogView* v = LogFor(log)) v->Append(text, colour);
}

void MainWindow::LogCleared(ui::RichEdit& log) {
  if (LogView* v = LogFor(log)) v->Clear();
}

void MainWindow::TimerChanged(ui::Timer& t) {
  QTimer* timer = TimerFor(t);
  if (!timer) return;
  if (t.Enabled() && t.Interval() > 0) {
    timer->start(t.Interval());  // restarts the count
  } else {
    timer->stop();
  }
}

void MainWindow::showEvent(QShowEvent* e) {
  if (!placed_) {
    placed_ = true;
    if (QScreen* s = screen()) {
      const QRect area = s->availableGeometry();
      move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
  }
  QWidget::showEvent(e);
}

}  // namespace tw::qt
