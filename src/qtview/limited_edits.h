// Edits whose limit binds what a person types or pastes, never what the
// program sets (QLineEdit::setMaxLength would cut program texts too).
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QValidator>

namespace tw::qt {

// How a text may grow by one edit: `before` became `after`, the cursor
// ending at `cursor` (the end of the inserted piece when typed or pasted).
// Returns `after` with the inserted piece cut so that the result is at most
// `limit` long, counted with `weight`; a text that was already longer takes
// no insertion at all, but deletions always pass.
struct LimitResult {
  QString text;
  int cursor;
};
LimitResult LimitInsertion(const QString& before, const QString& after, int cursor, int limit,
                           int (*weight)(QChar));

// The limits count what the model holds, GBK bytes, as an 8-bit edit does: a
// character weighs the bytes GBK gives it (one for a character GBK cannot
// hold, which becomes '?'; a surrogate pair weighs one in all).
int GbkWeight(QChar c);
// The same, with a line break weighing two: the model's memos hold CR LF.
int GbkLineWeight(QChar c);

class LimitedLineEdit;

// Holds typing to the limit; knows the text last accepted so that a longer
// program text stays as it is.
class TypingLimitValidator : public QValidator {
 public:
  TypingLimitValidator(LimitedLineEdit* edit, int limit);
  State validate(QString& input, int& pos) const override;
  void SetAccepted(const QString& text) { accepted_ = text; }

 private:
  int limit_;
  QString accepted_;
};

class LimitedLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit LimitedLineEdit(QWidget* parent = nullptr);
  // 0: no limit.
  void SetTypingLimit(int limit);
  int TypingLimit() const { return limit_; }
  // A text from the program: shown whole, whatever the limit.
  void SetProgramText(const QString& text);

 private:
  int limit_ = 0;
  TypingLimitValidator* validator_ = nullptr;
};

// Multi-line edit. Counts a line break as two bytes, as the Windows memo it
// stands in for does (CR LF).
class LimitedMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit LimitedMemo(QWidget* parent = nullptr);
  void SetTypingLimit(int limit) { limit_ = limit; }
  int TypingLimit() const { return limit_; }
  // Replaces the text without reporting it as a person's edit.
  void SetProgramText(const QString& text);
  // The text with '\n' line breaks.
  QString Text() const;

 signals:
  // A person changed the text (typing, paste, cut, undo, drop).
  void UserEdited(const QString& text);

 private:
  void OnContentsChanged();
  int limit_ = 0;
  bool programChange_ = false;
  QString last_;
};

}  // namespace tw::qt
