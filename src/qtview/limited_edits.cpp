#include "qtview/limited_edits.h"

#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "qtview/gbk.h"

namespace tw::qt {

namespace {

// Stops once past `cap`: a long program text need not be weighed whole at
// every key press.
int Weigh(QStringView s, int (*weight)(QChar), int cap) {
  int n = 0;
  for (QChar c : s) {
    n += weight(c);
    if (n > cap) break;
  }
  return n;
}

}  // namespace

int GbkWeight(QChar c) { return GbkSizeOf(c); }

int GbkLineWeight(QChar c) { return c == QLatin1Char('\n') ? 2 : GbkWeight(c); }

LimitResult LimitInsertion(const QString& before, const QString& after, int cursor, int limit,
                           int (*weight)(QChar)) {
  if (limit <= 0) return {after, cursor};
  const int nb = static_cast<int>(before.size());
  const int na = static_cast<int>(after.size());
  // Split after = before[0,pre) + inserted + before[nb-suf, nb). The cursor
  // marks the end of the inserted piece, which settles ambiguous cases such
  // as pasting "ba" into "a|b".
  int suf = -1;
  if (cursor >= 0 && cursor <= na) {
    int s = na - cursor;
    if (s <= nb && QStringView(after).right(s) == QStringView(before).right(s)) suf = s;
  }
  if (suf < 0) {
    suf = 0;
    while (suf < nb && suf < na && after[na - 1 - suf] == before[nb - 1 - suf]) ++suf;
  }
  int pre = 0;
  const int preMax = std::min(nb - suf, na - suf);
  while (pre < preMax && after[pre] == before[pre]) ++pre;
  const int insLen = na - suf - pre;
  if (insLen <= 0) return {after, cursor};

  const QStringView inserted = QStringView(after).mid(pre, insLen);
  int kept = Weigh(QStringView(after).left(pre), weight, limit);
  if (kept <= limit) kept += Weigh(QStringView(after).right(suf), weight, limit - kept);
  int room = std::max(0, limit - kept);
  int take = 0;
  for (QChar c : inserted) {
    int w = weight(c);
    if (w > room) break;
    room -= w;
    ++take;
  }
  if (take == insLen) return {after, cursor};
  QString cut = after.left(pre);
  cut += inserted.left(take);
  cut += QStringView(after).right(suf);
  return {cut, pre + take};
}

// ---- TypingLimitValidator ----

TypingLimitValidator::TypingLimitValidator(LimitedLineEdit* edit, int limit) : QValidator(edit), limit_(limit) {}

QValidator::State TypingLimitValidator::validate(QString& input, int& pos) const {
  LimitResult r = LimitInsertion(accepted_, input, pos, limit_, GbkWeight);
  if (r.text == input) return Acceptable;
  // Nothing of the insertion fits: refuse the edit so Qt keeps its undo
  // history; a partial fit is taken cut to the room left.
  if (r.text == accepted_) return Invalid;
  input = r.text;
  pos = r.cursor;
  return Acceptable;
}

// ---- LimitedLineEdit ----

LimitedLineEdit::LimitedLineEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (validator_) validator_->SetAccepted(t);
  });
}

void LimitedLineEdit::SetTypingLimit(int limit) {
  limit_ = limit;
  if (limit > 0) {
    validator_ = new TypingLimitValidator(this, limit);
    validator_->SetAccepted(text());
    setValidator(validator_);
  } else {
    setValidator(nullptr);
    delete validator_;
    validator_ = nullptr;
  }
}

void LimitedLineEdit::SetProgramText(const QString& text) {
  if (text == QLineEdit::text()) return;
  if (validator_) validator_->SetAccepted(text);
  QSignalBlocker block(this);
  setText(text);
  // Show the start of a long text, as a Windows edit does after a set.
  setCursorPosition(0);
}

// ---- LimitedMemo ----

LimitedMemo::LimitedMemo(QWidget* parent) : QPlainTextEdit(parent) {
  connect(document(), &QTextDocument::contentsChanged, this, &LimitedMemo::OnContentsChanged);
}

QString LimitedMemo::Text() const {
  QString s = document()->toRawText();
  s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  s.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return s;
}

void LimitedMemo::SetProgramText(const QString& text) {
  if (text == Text()) return;
  programChange_ = true;
  setPlainText(text);
  programChange_ = false;
  last_ = Text();
}

void LimitedMemo::OnContentsChanged() {
  if (programChange_) return;
  QString now = Text();
  if (now == last_) return;
  if (limit_ > 0) {
    LimitResult r = LimitInsertion(last_, now, textCursor().position(), limit_, GbkLineWeight);
    if (r.text != now) {
      // Remove the part of the insertion that does not fit, in place, so the
      // edit stays one step for undo and the caret stays where it was.
      const int excess = static_cast<int>(now.size() - r.text.size());
      programChange_ = true;
      QTextCursor c(document());
      c.setPosition(r.cursor);
      c.setPosition(r.cursor + excess, QTextCursor::KeepAnchor);
      c.removeSelectedText();
      programChange_ = false;
      QTextCursor caret = textCursor();
      caret.setPosition(r.cursor);
      setTextCursor(caret);
      now = Text();
      if (now == last_) return;
    }
  }
  last_ = now;
  emit UserEdited(now);
}

}  // namespace tw::qt
