#include "qtview/caption_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>

namespace tw::qt {

namespace {

constexpr int kWindowPixels = 11;  // the window's caption size
// Room left between a caption and what follows it, so they never touch.
constexpr int kGap = 1;
// A push button's text needs its frame around it as well.
constexpr int kButtonFrame = 6;

bool IsCaption(const QWidget& w) { return qobject_cast<const QLabel*>(&w) || qobject_cast<const QAbstractButton*>(&w); }

QString CaptionText(const QWidget& w) {
  if (auto* l = qobject_cast<const QLabel*>(&w)) return l->pixmap().isNull() ? l->text() : QString();
  if (auto* b = qobject_cast<const QAbstractButton*>(&w)) return b->text();
  return {};
}

}  // namespace

int CaptionRoom(const QWidget& w) {
  const QRect g = w.geometry();
  int right = w.property("twAutoSize").toBool() ? INT_MAX : g.right() + 1;
  if (const QWidget* parent = w.parentWidget()) {
    right = std::min(right, parent->contentsRect().right() + 1);
    for (const QObject* o : parent->children()) {
      auto* s = qobject_cast<const QWidget*>(o);
      if (!s || s == &w || s->isWindow() || !s->isVisibleTo(parent)) continue;
      const QRect sg = s->geometry();
      const bool sameLine = sg.top() < g.bottom() && sg.bottom() > g.top();
      if (sameLine && sg.left() > g.left()) right = std::min(right, sg.left() - kGap);
    }
  }
  return right - g.left();
}

int CaptionNeed(const QWidget& w) {
  const QString text = CaptionText(w);
  if (text.isEmpty()) return 0;
  // Until then the widget still has the application's font, not the window's.
  const_cast<QWidget&>(w).ensurePolished();
  // Where the ink ends: a full-width colon's advance is half blank.
  int need = w.fontMetrics().tightBoundingRect(QString(text).remove(QLatin1Char('&'))).right() + 1;
  const QStyle* style = w.style();
  if (qobject_cast<const QRadioButton*>(&w)) {
    need += style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, &w) +
            style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, &w);
  } else if (qobject_cast<const QCheckBox*>(&w)) {
    need += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &w) +
            style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &w);
  } else if (qobject_cast<const QPushButton*>(&w)) {
    need += kButtonFrame;
  }
  return need;
}

void FitCaption(QWidget& w) {
  if (!IsCaption(w)) return;
  const int room = CaptionRoom(w);
  if (room <= 0) return;  // it lies outside what its parent shows: nothing to fit
  // Most captions fit as they are; a style sheet change costs a re-polish.
  if (w.styleSheet().isEmpty() && CaptionNeed(w) <= room) return;
  // A style sheet of the widget's own is the one way past the window's.
  w.setStyleSheet({});
  for (int px = kWindowPixels - 1; px >= kSmallestCaptionPixels && CaptionNeed(w) > room; --px) {
    w.setStyleSheet(QStringLiteral("font-size: %1px;").arg(px));
    w.ensurePolished();
  }
  if (w.property("twAutoSize").toBool()) w.adjustSize();
}

void FitCaptionsOf(QWidget& parent) {
  for (QObject* o : parent.children()) {
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) FitCaption(*w);
  }
}

}  // namespace tw::qt
