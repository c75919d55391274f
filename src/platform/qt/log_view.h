// The traffic log's widget. Appends arrive in small pieces at up to a few
// hundred KB/s; the view gathers them and inserts them in batches, so the
// window stays responsive, and keeps its document to a bounded size.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QStringDecoder>
#include <QTimer>
#include <deque>
#include <map>
#include <string_view>

#include "platform/ui/controls.h"

namespace tw::qt {

class LogView : public QPlainTextEdit {
  Q_OBJECT
 public:
  // Pieces appended within this time are inserted together.
  static constexpr int kBatchMs = 40;
  // Text without a line end is broken into blocks of this many characters:
  // Qt's layout of one ever-growing paragraph costs far more than linearly.
  // The break is shown only; the model's text is unchanged.
  static constexpr int kMaxBlockChars = 1024;
  // Memory bound: past kMaxChars characters the oldest blocks go, down to
  // kTrimToChars. Two million characters keep some 40,000 lines of replies,
  // far more than anyone scrolls back through, and cost about 15 bytes each
  // with their layout (the bench's process stays near 65 MB after 50 MB of
  // traffic). Trimming in 128K steps keeps each removal to a few ms while
  // making it a rare event instead of one per batch.
  static constexpr int kMaxChars = 2 << 20;
  static constexpr int kTrimToChars = kMaxChars - (128 << 10);
  // The most characters inserted in one GUI turn; the rest follows in the
  // next turn, so a burst never blocks the window for long.
  static constexpr int kMaxCharsPerTurn = 32 << 10;
  // ... and the time one turn may spend inserting, taken in slices of
  // kSliceChars: laying out CJK costs ten times as much as Latin text.
  static constexpr int kMaxMsPerTurn = 10;
  static constexpr int kSliceChars = 512;

  explicit LogView(QWidget* parent = nullptr);

  // GBK bytes in a colour (0xRRGGBB). A double-byte character split across
  // two appends of the same colour is joined.
  void Append(std::string_view gbk, ui::Colour colour);
  void Clear();
  // Overrides the memory bound (tests use small ones).
  void SetCapacity(int maxChars, int trimToChars) {
    maxChars_ = maxChars;
    trimToChars_ = trimToChars;
  }
  // Inserts everything waiting now (tests, and before a read-back).
  void Flush();
  bool HasPending() const { return !pending_.empty(); }
  qsizetype PendingChars() const { return pendingChars_; }

 private:
  struct Run {
    QString text;  // '\n' marks a block break
    ui::Colour colour;
  };
  void InsertSome(int budget);
  void TrimOldest();
  QStringDecoder& DecoderFor(ui::Colour colour);

  std::map<ui::Colour, QStringDecoder> decoders_;
  std::deque<Run> pending_;
  qsizetype pendingChars_ = 0;
  int maxChars_ = kMaxChars;
  int trimToChars_ = kTrimToChars;
  int blockChars_ = 0;   // characters in the last block so far
  bool afterCr_ = false; // an LF right after a CR is the same line end
  QTimer batch_;
};

}  // namespace tw::qt
