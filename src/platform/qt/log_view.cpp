#include "platform/qt/log_view.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace tw::qt {

namespace {

QColor ToQColor(ui::Colour c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

}  // namespace

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  // An undo stack would keep every byte ever shown.
  setUndoRedoEnabled(false);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  batch_.setSingleShot(true);
  batch_.setInterval(kBatchMs);
  connect(&batch_, &QTimer::timeout, this, [this] { InsertSome(kMaxCharsPerTurn); });
}

QStringDecoder& LogView::DecoderFor(ui::Colour colour) {
  auto it = decoders_.find(colour);
  if (it == decoders_.end()) it = decoders_.emplace(colour, QStringDecoder("GBK")).first;
  return it->second;
}

void LogView::Append(std::string_view gbk, ui::Colour colour) {
  if (gbk.empty()) return;
  // One decoder per colour: the received stream may end a piece inside a
  // double-byte character while a sent text comes in between.
  QString in = DecoderFor(colour).decode(QByteArrayView(gbk.data(), static_cast<qsizetype>(gbk.size())));
  if (in.isEmpty()) return;

  QString out;
  out.reserve(in.size() + in.size() / kMaxBlockChars + 1);
  for (QChar ch : in) {
    if (ch == QLatin1Char('\r')) {
      out += QLatin1Char('\n');
      blockChars_ = 0;
      afterCr_ = true;
      continue;
    }
    if (ch == QLatin1Char('\n')) {
      if (!afterCr_) out += QLatin1Char('\n');
      blockChars_ = 0;
      afterCr_ = false;
      continue;
    }
    afterCr_ = false;
    if (blockChars_ >= kMaxBlockChars) {
      out += QLatin1Char('\n');
      blockChars_ = 0;
    }
    out += ch;
    ++blockChars_;
  }
  if (out.isEmpty()) return;

  pendingChars_ += out.size();
  if (!pending_.empty() && pending_.back().colour == colour) {
    pending_.back().text += out;
  } else {
    pending_.push_back({std::move(out), colour});
  }

  if (pendingChars_ > maxChars_) {
    // The window got no turn for a long while; what waits would be trimmed
    // right after insertion anyway, together with everything shown.
    while (pending_.size() > 1 && pendingChars_ - pending_.front().text.size() >= trimToChars_) {
      pendingChars_ -= pending_.front().text.size();
      pending_.pop_front();
    }
    if (pendingChars_ > maxChars_) {
      // One long run is left: cut its front, keeping whole lines where a
      // line end is near.
      QString& front = pending_.front().text;
      qsizetype drop = pendingChars_ - trimToChars_;
      const qsizetype eol = front.indexOf(QLatin1Char('\n'), drop - 1);
      if (eol >= 0) drop = eol + 1;
      drop = std::min(drop, front.size());
      front.remove(0, drop);
      pendingChars_ -= drop;
      if (front.isEmpty()) pending_.pop_front();
    }
    clear();
  }
  if (!batch_.isActive()) batch_.start(kBatchMs);
}

void LogView::InsertSome(int budget) {
  // Slice by slice, each laid out as it goes in, until the turn's time or
  // characters are used up: text that is slow to lay out (CJK, or noise that
  // decodes as CJK) takes more turns instead of holding up the window.
  QElapsedTimer spent;
  spent.start();
  bool inserted = false;
  while (budget > 0 && !pending_.empty() && (!inserted || spent.elapsed() < kMaxMsPerTurn)) {
    int slice = std::min(budget, kSliceChars);
    budget -= slice;
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    c.beginEditBlock();
    while (slice > 0 && !pending_.empty()) {
      Run& run = pending_.front();
      QTextCharFormat fmt;
      fmt.setForeground(ToQColor(run.colour));
      if (run.text.size() <= slice) {
        c.insertText(run.text, fmt);
        slice -= static_cast<int>(run.text.size());
        pendingChars_ -= run.text.size();
        pending_.pop_front();
      } else {
        c.insertText(run.text.left(slice), fmt);
        run.text.remove(0, slice);
        pendingChars_ -= slice;
        slice = 0;
      }
    }
    c.endEditBlock();
    inserted = true;
  }
  if (inserted) {
    TrimOldest();
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
  }
  // More waiting: let the window handle its other events first.
  if (!pending_.empty()) batch_.start(0);
}

void LogView::TrimOldest() {
  QTextDocument* doc = document();
  const int count = doc->characterCount();
  if (count <= maxChars_) return;
  const int target = count - trimToChars_;
  // Cut at a block start, so the first line shown is a whole one.
  QTextBlock b = doc->findBlock(target);
  int cut = b.isValid() && b.position() > 0 ? b.position() : target;
  QTextCursor c(doc);
  c.setPosition(0);
  c.setPosition(cut, QTextCursor::KeepAnchor);
  c.removeSelectedText();
}

void LogView::Flush() {
  batch_.stop();
  while (!pending_.empty()) InsertSome(kMaxCharsPerTurn);
  batch_.stop();
}

void LogView::Clear() {
  batch_.stop();
  pending_.clear();
  pendingChars_ = 0;
  decoders_.clear();
  blockChars_ = 0;
  afterCr_ = false;
  clear();
}

}  // namespace tw::qt
