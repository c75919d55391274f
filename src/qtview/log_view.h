// The traffic log's widget. Appends arrive in small pieces at up to a few
// hundred KB/s. The view keeps them as lines of coloured pieces and lays out
// and paints only the lines on screen: a text document would lay out every
// line as it arrives, which at the fastest rates costs the window most of a
// core for text nobody sees.
#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qtview/gbk.h"
#include "qtview/log_lines.h"
#include "ui/controls.h"

namespace tw::qt {

class LogView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // Text that arrives after a quiet spell is shown at once; under steady
  // traffic the view draws a picture about every kBatchMs, some 35 a
  // second, so a stream scrolls smoothly. A picture usually moves what is
  // shown up and draws only the few newest lines.
  static constexpr int kFirstBatchMs = 0;
  static constexpr int kBatchMs = 25;
  // Text that arrives this close to its picture's turn is drawn at once. The
  // port's worker hands text over about as often as the view draws, and a
  // timer for the last few milliseconds would wake the window twice for
  // each picture.
  static constexpr int kBatchSlackMs = 10;
  // Text without a line end is broken into lines of this many characters,
  // so no single line grows without bound. The break is shown only; the
  // model's text is unchanged, and a copy joins the pieces again.
  static constexpr int kMaxBlockChars = 1024;
  // Text waiting for the next picture is kept in runs of at most this many
  // characters (32 KB), well below the size the allocator maps afresh.
  static constexpr int kMaxPendingRunChars = 16 << 10;
  // Memory bound: past kMaxChars characters the oldest lines go, down to
  // kTrimToChars. Two million characters keep some 40,000 lines of replies,
  // far more than anyone scrolls back through, at two bytes each.
  static constexpr int kMaxChars = 2 << 20;
  static constexpr int kTrimToChars = kMaxChars - (128 << 10);

  struct Piece {
    QString text;
    ui::Colour colour;
    bool operator==(const Piece&) const = default;
  };

  explicit LogView(QWidget* parent = nullptr);
  ~LogView() override;

  // GBK bytes in a colour (0xRRGGBB). A double-byte character split across
  // two appends of the same colour is joined.
  void Append(std::string_view gbk, ui::Colour colour);
  void Clear();
  // Overrides the memory bound (tests use small ones).
  void SetCapacity(int maxChars, int trimToChars) {
    maxChars_ = maxChars;
    trimToChars_ = trimToChars;
  }
  // Takes in everything waiting now (tests, and before a read-back).
  void Flush();
  bool HasPending() const { return !pending_.empty(); }
  qsizetype PendingChars() const { return pendingChars_; }

  // What the log holds: its lines, the last one still open (empty after a
  // line end), as a text document would count and show them.
  int LineCount() const { return int(lines_.size()); }
  std::vector<Piece> Pieces(int line) const;
  QString Text() const;           // lines joined by '\n'
  qsizetype CharacterCount() const { return chars_ + qsizetype(lines_.size()); }

  // Following the newest line, as it does until the user scrolls up.
  bool Following() const { return follow_; }
  QString SelectedText() const;
  void SelectAll();
  void CopySelection() const;

  // Its own texts (the context menu, the box of a failed save) follow the
  // program's language; English while nothing says otherwise.
  void SetChineseWhen(std::function<bool()> chinese) { chinese_ = std::move(chinese); }
  // Everything the log holds, text waiting to be shown included, as its
  // lines read: line ends as '\n', the breaks made for length joined.
  QString WholeText();
  // Writes WholeText() as UTF-8 to a new file renamed over `path`, so a
  // failure leaves any file there as it was. Why it failed, or empty.
  QString SaveTo(const QString& path);
  // Asks where to save, saves, and says in a box why it could not.
  void SaveLog();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  struct Line {
    QString text;
    // (first character, colour), in order. Most lines have one colour, kept
    // inside the line rather than in an allocation of its own.
    ColourRuns colours;
    bool soft = false;  // broken for length: no line end follows
  };
  // A place in the log that survives trimming: lines are numbered from the
  // first ever appended.
  struct Spot {
    qint64 line = 0;
    int pos = 0;
    auto operator<=>(const Spot&) const = default;
  };
  struct Shown {
    qint64 line;
    int y;
    const LaidLine* layout;  // valid until the layouts next change
    int height;
  };

  void TakePending();
  // Following, moves what the screen shows up by as much as the lines from
  // `open` on grew, and draws only those lines; false when the screen's
  // picture cannot be reused.
  bool PushUp(qint64 open);
  void RepaintAll();
  void TrimOldest();
  void AddText(QStringView text, ui::Colour colour);
  GbkStreamDecoder& DecoderFor(ui::Colour colour);
  const LaidLine* LayoutOf(qint64 id);
  int TextWidth() const;
  // Lines laid out to fill the viewport: upwards from the newest when
  // following, downwards from the top line otherwise.
  std::vector<Shown> Arrange();
  void UpdateScrollBar();
  void OnScrolled(int value);
  Spot SpotAt(QPoint p, bool scrollAtEdges);
  qint64 FirstId() const { return firstId_; }
  qint64 LastId() const { return firstId_ + qint64(lines_.size()) - 1; }
  const Line& LineById(qint64 id) const { return lines_[std::size_t(id - firstId_)]; }

  std::map<ui::Colour, GbkStreamDecoder> decoders_;
  struct Run {
    QString text;  // '\n' ends a line, '\r' marks a break for length
    ui::Colour colour;
  };
  std::deque<Run> pending_;
  qsizetype pendingChars_ = 0;
  int maxChars_ = kMaxChars;
  int trimToChars_ = kTrimToChars;
  int blockChars_ = 0;    // characters in the last line so far
  bool afterCr_ = false;  // an LF right after a CR is the same line end

  std::deque<Line> lines_;
  qint64 firstId_ = 0;
  qsizetype chars_ = 0;

  // Layouts of the lines on screen (and of the last page), at layoutWidth_.
  QFont plainFont_;  // the widget's font, laid out without shaping where none is needed
  std::unique_ptr<PlainGlyphs> glyphs_;  // of plainFont_
  std::unordered_map<qint64, std::unique_ptr<LaidLine>> layouts_;
  int layoutWidth_ = -1;
  std::vector<Shown> shown_;  // as last painted: what the screen shows
  bool repaintAll_ = false;   // a paint of everything is due: shown_ is stale

  bool follow_ = true;
  qint64 top_ = 0;           // first line shown when not following
  bool settingBar_ = false;  // our own scroll bar changes are not the user's

  Spot anchor_, caret_;
  bool selecting_ = false;

  std::function<bool()> chinese_;
  QString lastSaved_;  // the next save dialog starts there

  QTimer batch_;
  QElapsedTimer sinceShown_;  // since text was last taken in
};

}  // namespace tw::qt
