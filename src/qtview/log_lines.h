// A line of the traffic log laid out to the view's width. Nearly everything
// a module says is printable ASCII, and such a line the log lays out itself:
// one glyph per character from a table of the font's glyphs and advances,
// broken after spaces, drawn as glyph runs. A text layout (itemizing,
// shaping, font fallback, a format per colour) costs many times that per
// line, and under steady traffic every new line is laid out once; it is kept
// for the lines that need it.
#pragma once

#include <QFont>
#include <QPalette>
#include <QRawFont>
#include <QString>
#include <QVarLengthArray>
#include <array>
#include <memory>
#include <utility>

#include "ui/controls.h"

class QPainter;
class QPaintDevice;
class QTextLayout;

namespace tw::qt {

// (first character, colour), in order.
using ColourRuns = QVarLengthArray<std::pair<int, ui::Colour>, 1>;

QColor ToQColor(ui::Colour c);

// The font's own glyphs for printable ASCII; not usable when the font lacks
// any of them, and then every line gets a text layout.
class PlainGlyphs {
 public:
  explicit PlainGlyphs(const QFont& font);
  bool Usable() const { return usable_; }
  static bool IsPlain(QChar c) { return c.unicode() >= kFirst && c.unicode() <= kLast; }
  quint32 Glyph(QChar c) const { return glyphs_[c.unicode() - kFirst]; }
  qreal Advance(QChar c) const { return advances_[c.unicode() - kFirst]; }
  qreal Ascent() const { return ascent_; }
  qreal RowHeight() const { return rowHeight_; }
  const QRawFont& Raw() const { return raw_; }

 private:
  static constexpr char16_t kFirst = 0x20, kLast = 0x7E;
  QRawFont raw_;
  std::array<quint32, kLast - kFirst + 1> glyphs_{};
  std::array<qreal, kLast - kFirst + 1> advances_{};
  qreal ascent_ = 0, rowHeight_ = 0;
  bool usable_ = false;
};

class LaidLine {
 public:
  // `plain` must outlive the line; so must `device`, which a text layout
  // takes its resolution from.
  LaidLine(const QString& text, const ColourRuns& colours, const QFont& font, const PlainGlyphs& plain, int width,
           QPaintDevice* device);
  ~LaidLine();

  int Height() const { return height_; }
  // The character nearest to `p`, given from the line's top left.
  int CursorAt(QPointF p) const;
  // Characters [selectedFrom, selectedTo) are drawn as selected.
  void Draw(QPainter* painter, QPointF topLeft, int selectedFrom, int selectedTo, const QPalette& palette) const;

 private:
  void BreakIntoRows(int width);
  void DrawRow(QPainter* painter, QPointF topLeft, int row, int selectedFrom, int selectedTo,
               const QPalette& palette) const;
  int RowEnd(int row) const { return row + 1 < rows_.size() ? rows_[row + 1] : int(text_.size()); }

  QString text_;
  ColourRuns colours_;
  const PlainGlyphs* plain_ = nullptr;   // null when laid out as text
  QVarLengthArray<int, 2> rows_;         // first character of each row
  std::unique_ptr<QTextLayout> shaped_;  // the lines that need one
  int height_ = 0;
};

}  // namespace tw::qt
