#include "qtview/log_lines.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>

namespace tw::qt {

QColor ToQColor(ui::Colour c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

PlainGlyphs::PlainGlyphs(const QFont& font) : raw_(QRawFont::fromFont(font, QFontDatabase::Latin)) {
  if (!raw_.isValid()) return;
  QString chars;
  for (char16_t c = kFirst; c <= kLast; ++c) chars += QChar(c);
  const QList<quint32> glyphs = raw_.glyphIndexesForString(chars);
  if (glyphs.size() != chars.size() || glyphs.contains(0u)) return;
  // Advances as a text layout takes them: hinted, without kerning (the
  // log's text is laid out without shaping either way).
  const QList<QPointF> advances = raw_.advancesForGlyphIndexes(glyphs);
  if (advances.size() != glyphs.size()) return;
  for (qsizetype i = 0; i < glyphs.size(); ++i) {
    glyphs_[std::size_t(i)] = glyphs[i];
    advances_[std::size_t(i)] = advances[i].x();
  }
  ascent_ = raw_.ascent();
  rowHeight_ = raw_.ascent() + raw_.descent();
  usable_ = rowHeight_ > 0;
}

LaidLine::LaidLine(const QString& text, const ColourRuns& colours, const QFont& font, const PlainGlyphs& plain,
                   int width, QPaintDevice* device)
    : text_(text), colours_(colours) {
  if (plain.Usable() && std::all_of(text.begin(), text.end(), PlainGlyphs::IsPlain)) {
    plain_ = &plain;
    BreakIntoRows(width);
    height_ = qCeil(rows_.size() * plain.RowHeight());
    return;
  }
  shaped_ = std::make_unique<QTextLayout>(text, font, device);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  shaped_->setTextOption(option);
  QList<QTextLayout::FormatRange> formats;
  for (qsizetype k = 0; k < colours.size(); ++k) {
    QTextLayout::FormatRange r;
    r.start = colours[k].first;
    r.length = (k + 1 < colours.size() ? colours[k + 1].first : int(text.size())) - r.start;
    r.format.setForeground(ToQColor(colours[k].second));
    if (r.length > 0) formats.push_back(r);
  }
  shaped_->setFormats(formats);
  shaped_->setCacheEnabled(true);
  shaped_->beginLayout();
  qreal y = 0;
  for (QTextLine l = shaped_->createLine(); l.isValid(); l = shaped_->createLine()) {
    l.setLineWidth(width);
    l.setPosition(QPointF(0, y));
    y += l.height();
  }
  shaped_->endLayout();
  const QTextLine last = shaped_->lineAt(shaped_->lineCount() - 1);
  height_ = qCeil(last.y() + last.height());
}

LaidLine::~LaidLine() = default;

void LaidLine::BreakIntoRows(int width) {
  rows_.push_back(0);
  qreal whole = 0;
  for (const QChar c : text_) whole += plain_->Advance(c);
  if (whole <= width) return;  // most lines: no need to know where they could break
  // Where a text layout would break it: at the last opportunity the line
  // breaking rules give that fits, else before the character that does not.
  // Spaces may hang past the edge, and a row holds at least one character.
  QVarLengthArray<int, 32> breaks;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text_);
  for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text_.size(); at = finder.toNextBoundary())
    breaks.append(int(at));
  qreal x = 0;
  int rowStart = 0, lastBreak = 0;
  qsizetype next = 0;
  for (int i = 0; i < int(text_.size()); ++i) {
    for (; next < breaks.size() && breaks[next] <= i; ++next) lastBreak = breaks[next];
    const QChar c = text_[i];
    const qreal advance = plain_->Advance(c);
    if (c != QLatin1Char(' ') && x + advance > width && i > rowStart) {
      rowStart = lastBreak > rowStart ? lastBreak : i;
      rows_.push_back(rowStart);
      x = 0;
      for (int k = rowStart; k < i; ++k) x += plain_->Advance(text_[k]);
    }
    x += advance;
  }
}

int LaidLine::CursorAt(QPointF p) const {
  if (shaped_) {
    for (int i = 0; i < shaped_->lineCount(); ++i) {
      const QTextLine l = shaped_->lineAt(i);
      if (p.y() < qCeil(l.y() + l.height())) return l.xToCursor(p.x());
    }
    return int(text_.size());
  }
  const int row = std::clamp(int(p.y() / plain_->RowHeight()), 0, int(rows_.size()) - 1);
  qreal x = 0;
  for (int i = rows_[row]; i < RowEnd(row); ++i) {
    const qreal advance = plain_->Advance(text_[i]);
    if (p.x() < x + advance / 2) return i;
    x += advance;
  }
  return RowEnd(row);
}

void LaidLine::Draw(QPainter* painter, QPointF topLeft, int selectedFrom, int selectedTo,
                    const QPalette& palette) const {
  if (shaped_) {
    QList<QTextLayout::FormatRange> selection;
    if (selectedTo > selectedFrom) {
      QTextCharFormat selected;
      selected.setBackground(palette.brush(QPalette::Highlight));
      selected.setForeground(palette.brush(QPalette::HighlightedText));
      selection.push_back({selectedFrom, selectedTo - selectedFrom, selected});
    }
    shaped_->draw(painter, topLeft, selection);
    return;
  }
  for (int row = 0; row < rows_.size(); ++row)
    DrawRow(painter, QPointF(topLeft.x(), topLeft.y() + row * plain_->RowHeight()), row, selectedFrom, selectedTo,
            palette);
}

void LaidLine::DrawRow(QPainter* painter, QPointF rowTopLeft, int row, int selectedFrom, int selectedTo,
                       const QPalette& palette) const {
  const int begin = rows_[row], end = RowEnd(row);
  if (const int from = std::max(begin, selectedFrom), to = std::min(end, selectedTo); from < to) {
    // One ground for the whole selection, out to whole pixels, as a text
    // layout marks it: glyphs that reach over an edge are not cut by it.
    qreal left = 0;
    for (int i = begin; i < from; ++i) left += plain_->Advance(text_[i]);
    qreal right = left;
    for (int i = from; i < to; ++i) right += plain_->Advance(text_[i]);
    painter->fillRect(QRectF(rowTopLeft.x() + left, rowTopLeft.y(), right - left, plain_->RowHeight()).toAlignedRect(),
                      palette.brush(QPalette::Highlight));
  }
  QVarLengthArray<quint32, 256> glyphs;
  QVarLengthArray<QPointF, 256> positions;
  qsizetype run = 0;  // the colour run the piece starts in
  qreal x = 0;
  for (int from = begin; from < end;) {
    // A piece is one colour, all selected or all not.
    while (run + 1 < colours_.size() && colours_[run + 1].first <= from) ++run;
    int to = end;
    if (run + 1 < colours_.size()) to = std::min(to, colours_[run + 1].first);
    for (const int edge : {selectedFrom, selectedTo})
      if (edge > from) to = std::min(to, edge);
    const bool selected = from >= selectedFrom && from < selectedTo;

    glyphs.clear();
    positions.clear();
    for (int i = from; i < to; ++i) {
      glyphs.append(plain_->Glyph(text_[i]));
      positions.append(QPointF(x, 0));
      x += plain_->Advance(text_[i]);
    }
    if (selected) painter->setPen(palette.color(QPalette::HighlightedText));
    else painter->setPen(colours_.empty() ? palette.color(QPalette::Text) : ToQColor(colours_[run].second));
    QGlyphRun glyphRun;
    glyphRun.setRawFont(plain_->Raw());
    glyphRun.setRawData(glyphs.constData(), positions.constData(), int(glyphs.size()));
    painter->drawGlyphRun(QPointF(rowTopLeft.x(), rowTopLeft.y() + plain_->Ascent()), glyphRun);
    from = to;
  }
}

}  // namespace tw::qt
