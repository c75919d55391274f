#include "qtview/item_hints.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <cmath>

#include "qtview/gbk.h"

namespace tw::qt {
namespace {

class HintDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const QString hint = index.data(kItemHintRole).toString();
    if (hint.isEmpty()) return;
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    const int left = textRect.left() + TextMargin(opt) + opt.fontMetrics.horizontalAdvance(opt.text) + Gap(opt);
    const QRect room(left, textRect.top(), textRect.right() - TextMargin(opt) - left, textRect.height());
    if (room.width() <= 0) return;
    const bool selected = opt.state & QStyle::State_Selected;
    painter->save();
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    painter->drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                      opt.fontMetrics.elidedText(hint, Qt::ElideRight, room.width()));
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString hint = index.data(kItemHintRole).toString();
    // Rounded up: a hint a fraction of a pixel wider than its room would be cut.
    if (!hint.isEmpty())
      size.rwidth() += Gap(option) + int(std::ceil(QFontMetricsF(option.font).horizontalAdvance(hint))) + 1;
    return size;
  }

 private:
  // What the style leaves between the text's box and the text.
  static int TextMargin(const QStyleOptionViewItem& opt) {
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
  }
  static int Gap(const QStyleOptionViewItem& opt) { return opt.fontMetrics.horizontalAdvance(QLatin1Char(' ')) * 3; }
};

// Resting on the closed box tells what the chosen item is.
class CurrentItemTip : public QObject {
 public:
  explicit CurrentItemTip(QComboBox* box) : QObject(box), box_(box) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != box_ || e->type() != QEvent::ToolTip) return false;
    const QString tip = box_->itemData(box_->currentIndex(), Qt::ToolTipRole).toString();
    if (tip.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), tip, box_);
    }
    return true;
  }

 private:
  QComboBox* box_;
};

}  // namespace

void ShowItemHints(QComboBox& box, const std::vector<std::string>& gbkHints) {
  bool any = false;
  for (int i = 0; i < box.count(); ++i) {
    const QString hint = i < int(gbkHints.size()) ? FromGbk(gbkHints[std::size_t(i)]) : QString();
    box.setItemData(i, hint, kItemHintRole);
    box.setItemData(i, hint.isEmpty() ? QVariant() : QVariant(hint), Qt::ToolTipRole);
    any = any || !hint.isEmpty();
  }
  if (!dynamic_cast<HintDelegate*>(box.itemDelegate())) {
    if (!any) return;  // a list that never had hints keeps the style's own look
    box.setItemDelegate(new HintDelegate(&box));
    box.installEventFilter(new CurrentItemTip(&box));
  }
  // The list opens as wide as the box unless told otherwise.
  QAbstractItemView* view = box.view();
  const int scrollBar = box.count() > box.maxVisibleItems() ? view->verticalScrollBar()->sizeHint().width() : 0;
  view->setMinimumWidth(any ? view->sizeHintForColumn(0) + 2 * view->frameWidth() + scrollBar : 0);
}

}  // namespace tw::qt
