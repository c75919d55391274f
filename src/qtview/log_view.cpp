#include "qtview/log_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

#include "qtview/message_boxes.h"

namespace tw::qt {

namespace {

constexpr int kMargin = 4;
// In the decoded runs, a line end and a break made for length only.
constexpr QChar kLineEnd = QLatin1Char('\n');
constexpr QChar kSoftBreak = QLatin1Char('\r');

// The log's own texts, English and Chinese.
struct Said {
  const char16_t* english;
  const char16_t* chinese;
  QString In(bool inChinese) const { return QString::fromUtf16(inChinese ? chinese : english); }
};
constexpr Said kCopy{u"&Copy", u"复制"};
constexpr Said kSelectAll{u"Select &All", u"全选"};
constexpr Said kSaveLog{u"&Save Log\u2026", u"保存日志\u2026"};
constexpr Said kSaveTitle{u"Save Log", u"保存日志"};
constexpr Said kTextFiles{u"Text files (*.txt *.log);;All files (*)", u"文本文件 (*.txt *.log);;所有文件 (*)"};
constexpr Said kSaveFailed{u"The log could not be saved to %1:\n%2", u"无法将日志保存到 %1：\n%2"};

// The log sets its bar's range ten times a second as lines arrive. Most of
// those changes leave the handle where it is drawn (a long log's handle is
// as small as it gets, at the end), yet a scroll bar repaints on each, and
// that was a tenth of the window's work under steady traffic.
class LogScrollBar : public QScrollBar {
 public:
  LogScrollBar() : QScrollBar(Qt::Vertical) {}

  // Range, page and value at once, repainted once if the picture changed:
  // set one by one, the states in between would each differ.
  void Set(int maximum, int page, int value) {
    quiet_ = true;
    setRange(0, maximum);
    setPageStep(page);
    setValue(value);
    quiet_ = false;
    if (Look() != drawn_) update();
  }

 protected:
  void sliderChange(SliderChange change) override {
    if (quiet_ && (change == SliderRangeChange || change == SliderValueChange || change == SliderStepsChange)) return;
    QScrollBar::sliderChange(change);
  }
  void paintEvent(QPaintEvent* e) override {
    QScrollBar::paintEvent(e);
    drawn_ = Look();
  }

 private:
  // What a repaint would change: where the handle is, and whether the
  // arrows at either end are drawn as usable.
  struct Appearance {
    QRect handle;
    bool atStart, atEnd;
    bool operator==(const Appearance&) const = default;
  };
  Appearance Look() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
  }
  bool quiet_ = false;
  Appearance drawn_{QRect(-1, -1, 0, 0), false, false};
};

// Latin text without shaping: laying lines out is most of what a stream
// costs the window, and a log needs no ligatures or kerning. Scripts that
// need shaping still get it.
QFont PlainFont(QFont f) {
  f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::PreferNoShaping));
  return f;
}

}  // namespace

LogView::LogView(QWidget* parent)
    : QAbstractScrollArea(parent), plainFont_(PlainFont(font())), glyphs_(std::make_unique<PlainGlyphs>(plainFont_)) {
  setVerticalScrollBar(new LogScrollBar);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  horizontalScrollBar()->setRange(0, 0);
  verticalScrollBar()->setSingleStep(1);
  lines_.emplace_back();
  batch_.setSingleShot(true);
  connect(&batch_, &QTimer::timeout, this, [this] { Flush(); });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &LogView::OnScrolled);
}

LogView::~LogView() = default;

GbkStreamDecoder& LogView::DecoderFor(ui::Colour colour) {
  auto it = decoders_.find(colour);
  if (it == decoders_.end()) it = decoders_.emplace(colour, GbkStreamDecoder()).first;
  return it->second;
}

void LogView::Append(std::string_view gbk, ui::Colour colour) {
  if (gbk.empty()) return;
  // One decoder per colour: the received stream may end a piece inside a
  // double-byte character while a sent text comes in between.
  QString in = DecoderFor(colour).Decode(gbk);
  if (in.isEmpty()) return;

  // Stretches between line ends are copied whole: at the fastest rates a
  // character at a time was the costliest part of taking text in.
  QString out;
  out.reserve(in.size() + in.size() / kMaxBlockChars + 1);
  const QChar* p = in.constData();
  const qsizetype n = in.size();
  for (qsizetype i = 0; i < n;) {
    if (p[i] == QLatin1Char('\r')) {
      out += kLineEnd;
      blockChars_ = 0;
      afterCr_ = true;
      ++i;
      continue;
    }
    if (p[i] == QLatin1Char('\n')) {
      if (!afterCr_) out += kLineEnd;
      blockChars_ = 0;
      afterCr_ = false;
      ++i;
      continue;
    }
    afterCr_ = false;
    if (blockChars_ >= kMaxBlockChars) {
      out += kSoftBreak;
      blockChars_ = 0;
    }
    const qsizetype limit = std::min(n, i + (kMaxBlockChars - blockChars_));
    qsizetype j = i;
    while (j < limit && p[j] != QLatin1Char('\r') && p[j] != QLatin1Char('\n')) ++j;
    out.append(p + i, j - i);
    blockChars_ += int(j - i);
    i = j;
  }
  if (out.isEmpty()) return;

  pendingChars_ += out.size();
  // Runs are joined only up to a size the allocator serves from memory it
  // keeps: one big run regrown for every batch would get fresh pages each
  // time, and at the fastest rates page faults cost more than the text.
  if (!pending_.empty() && pending_.back().colour == colour &&
      pending_.back().text.size() + out.size() <= kMaxPendingRunChars) {
    pending_.back().text += out;
  } else {
    pending_.push_back({std::move(out), colour});
  }

  if (pendingChars_ > maxChars_) {
    // The window got no turn for a long while; what waits would be trimmed
    // right after it is taken in anyway, together with everything shown.
    while (pending_.size() > 1 && pendingChars_ - pending_.front().text.size() >= trimToChars_) {
      pendingChars_ -= pending_.front().text.size();
      pending_.pop_front();
    }
    if (pendingChars_ > maxChars_) {
      // One long run is left: cut its front, keeping whole lines where a
      // line end is near.
      QString& front = pending_.front().text;
      qsizetype drop = pendingChars_ - trimToChars_;
      const qsizetype eol = front.indexOf(kLineEnd, drop - 1);
      if (eol >= 0) drop = eol + 1;
      drop = std::min(drop, front.size());
      front.remove(0, drop);
      pendingChars_ -= drop;
      if (front.isEmpty()) pending_.pop_front();
    }
    firstId_ += qint64(lines_.size());
    lines_.assign(1, Line{});
    chars_ = 0;
    layouts_.clear();
  }
  if (!batch_.isActive()) {
    const qint64 since = sinceShown_.isValid() ? sinceShown_.elapsed() : kBatchMs;
    const qint64 wait = kBatchMs - since;
    batch_.start(int(wait <= kBatchSlackMs ? kFirstBatchMs : wait));
  }
}

void LogView::AddText(QStringView text, ui::Colour colour) {
  if (text.isEmpty()) return;
  Line& line = lines_.back();
  if (!line.colours.empty() && line.colours.back().first == int(line.text.size())) {
    line.colours.back().second = colour;  // the previous colour covers nothing yet
  } else if (line.colours.empty() || line.colours.back().second != colour) {
    line.colours.emplace_back(int(line.text.size()), colour);
  }
  // Most lines arrive whole: made to size, they hold no spare capacity, and
  // a long log holds tens of thousands of them.
  if (line.text.isEmpty()) line.text = text.toString();
  else line.text += text;
  chars_ += text.size();
  layouts_.erase(LastId());  // the open line grew
}

void LogView::TakePending() {
  for (const Run& run : pending_) {
    qsizetype from = 0;
    for (;;) {
      qsizetype at = from;
      while (at < run.text.size() && run.text[at] != kLineEnd && run.text[at] != kSoftBreak) ++at;
      AddText(QStringView(run.text).mid(from, at - from), run.colour);
      if (at == run.text.size()) break;
      lines_.back().soft = run.text[at] == kSoftBreak;
      lines_.emplace_back();
      from = at + 1;
    }
  }
  pending_.clear();
  pendingChars_ = 0;
}

void LogView::TrimOldest() {
  if (CharacterCount() <= maxChars_) return;
  // Whole lines only, so the first line shown is a whole one.
  while (lines_.size() > 1 && CharacterCount() > trimToChars_) {
    chars_ -= lines_.front().text.size();
    layouts_.erase(firstId_);
    lines_.pop_front();
    ++firstId_;
  }
  top_ = std::max(top_, firstId_);
  for (Spot* s : {&anchor_, &caret_})
    if (s->line < firstId_) *s = Spot{firstId_, 0};
}

void LogView::Flush() {
  batch_.stop();
  if (pending_.empty()) return;
  sinceShown_.start();
  const qint64 open = LastId();
  TakePending();
  TrimOldest();
  UpdateScrollBar();
  if (!PushUp(open)) RepaintAll();
}

bool LogView::PushUp(qint64 open) {
  // Pixels can be moved only when the screen holds what was last arranged,
  // and moving them is worth it only while something of it stays.
  if (!follow_ || repaintAll_ || shown_.empty() || !viewport()->isVisible()) return false;
  std::vector<Shown> now = Arrange();
  const auto at = [open](const std::vector<Shown>& v) {
    return std::find_if(v.begin(), v.end(), [open](const Shown& s) { return s.line == open; });
  };
  const auto before = at(shown_), after = at(now);
  if (before == shown_.end() || after == now.end() || std::next(before) != shown_.end()) return false;
  const int dy = after->y - before->y;
  if (dy > 0 || after->y <= 0) return false;  // nothing shown stays: draw it all
  // Every line above the open one must land where the move puts it: a log
  // that read from the top still does, or fills the view only now, and the
  // lines trimmed off the front, all break this.
  for (auto s = now.begin(); s != after; ++s) {
    const qint64 k = s->line - shown_.front().line;
    if (k < 0 || k >= qint64(shown_.size())) return false;
    const Shown& was = shown_[std::size_t(k)];
    if (was.line != s->line || was.y + dy != s->y || was.height != s->height) return false;
  }
  const int height = viewport()->height();
  if (dy < 0) viewport()->scroll(0, dy);
  viewport()->update(QRect(0, after->y, viewport()->width(), height - after->y));
  shown_ = std::move(now);  // what the screen holds once the strip is drawn
  return true;
}

void LogView::RepaintAll() {
  repaintAll_ = true;
  viewport()->update();
}

void LogView::Clear() {
  batch_.stop();
  pending_.clear();
  pendingChars_ = 0;
  decoders_.clear();
  blockChars_ = 0;
  afterCr_ = false;
  firstId_ += qint64(lines_.size());
  lines_.assign(1, Line{});
  chars_ = 0;
  layouts_.clear();
  anchor_ = caret_ = Spot{firstId_, 0};
  follow_ = true;
  top_ = firstId_;
  UpdateScrollBar();
  RepaintAll();
}

std::vector<LogView::Piece> LogView::Pieces(int index) const {
  std::vector<Piece> out;
  const Line& line = lines_.at(std::size_t(index));
  for (qsizetype k = 0; k < line.colours.size(); ++k) {
    const int from = line.colours[k].first;
    const int to = k + 1 < line.colours.size() ? line.colours[k + 1].first : int(line.text.size());
    if (to > from) out.push_back({line.text.mid(from, to - from), line.colours[k].second});
  }
  return out;
}

QString LogView::Text() const {
  QString out;
  out.reserve(chars_ + qsizetype(lines_.size()));
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i) out += QLatin1Char('\n');
    out += lines_[i].text;
  }
  return out;
}

// ------------------------------------------------------------ layout

int LogView::TextWidth() const { return std::max(1, viewport()->width() - 2 * kMargin); }

const LaidLine* LogView::LayoutOf(qint64 id) {
  if (TextWidth() != layoutWidth_) {
    layouts_.clear();
    layoutWidth_ = TextWidth();
  }
  auto& slot = layouts_[id];
  if (!slot) {
    const Line& line = LineById(id);
    slot = std::make_unique<LaidLine>(line.text, line.colours, plainFont_, *glyphs_, layoutWidth_, viewport());
  }
  return slot.get();
}

std::vector<LogView::Shown> LogView::Arrange() {
  std::vector<Shown> out;
  const int height = viewport()->height();
  if (follow_) {
    int y = height - kMargin;
    qint64 id = LastId();
    for (; id >= FirstId() && y > 0; --id) {
      const LaidLine* l = LayoutOf(id);
      y -= l->Height();
      out.push_back({id, y, l, l->Height()});
    }
    std::reverse(out.begin(), out.end());
    if (id < FirstId() && y > kMargin) {
      // Everything fits: the log reads from the top, as a page does.
      for (Shown& s : out) s.y -= y - kMargin;
    }
    return out;
  }
  int y = kMargin;
  for (qint64 id = std::clamp(top_, FirstId(), LastId()); id <= LastId() && y < height; ++id) {
    const LaidLine* l = LayoutOf(id);
    out.push_back({id, y, l, l->Height()});
    y += l->Height();
  }
  return out;
}

void LogView::UpdateScrollBar() {
  // The bar counts lines; its end is the first line of the last page.
  const int room = viewport()->height() - 2 * kMargin;
  int used = 0, onPage = 0;
  qint64 id = LastId();
  for (; id >= FirstId(); --id) {
    used += LayoutOf(id)->Height();
    if (used > room && onPage > 0) break;
    ++onPage;
  }
  const int last = int(LastId() - FirstId()) - onPage + 1;
  QScrollBar* bar = verticalScrollBar();
  settingBar_ = true;
  const int maximum = std::max(0, last);
  static_cast<LogScrollBar*>(bar)->Set(maximum, std::max(1, onPage),
                                       follow_ ? maximum : std::min(maximum, int(top_ - firstId_)));
  settingBar_ = false;
  if (!follow_ && top_ - firstId_ >= bar->maximum()) follow_ = true;  // scrolled to the end after all
}

void LogView::scrollContentsBy(int, int) {
  // The bar's value moves with every line while following, and the base
  // class answers each move with a paint of everything; OnScrolled decides
  // what a move needs.
}

void LogView::OnScrolled(int value) {
  if (settingBar_) return;
  follow_ = value >= verticalScrollBar()->maximum();
  top_ = firstId_ + value;
  RepaintAll();
}

void LogView::paintEvent(QPaintEvent* e) {
  QPainter painter(viewport());
  shown_ = Arrange();
  if (e->rect().contains(viewport()->rect())) repaintAll_ = false;
  const QRect dirty = e->rect();
  const Spot from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
  for (const Shown& s : shown_) {
    if (s.y + s.height <= dirty.top() || s.y > dirty.bottom()) continue;
    int start = 0, end = 0;
    if (from != to && s.line >= from.line && s.line <= to.line) {
      start = s.line == from.line ? from.pos : 0;
      end = s.line == to.line ? to.pos : int(LineById(s.line).text.size());
    }
    s.layout->Draw(&painter, QPointF(kMargin, s.y), start, end, palette());
  }
  // Keep the layouts of what is on screen and of the last page (the bar's
  // end is measured on it); the rest is laid out again if it comes back.
  const qint64 keepFrom = std::max(FirstId(), LastId() - verticalScrollBar()->pageStep() - 1);
  for (auto it = layouts_.begin(); it != layouts_.end();) {
    const bool onScreen = !shown_.empty() && it->first >= shown_.front().line && it->first <= shown_.back().line;
    it = onScreen || it->first >= keepFrom ? std::next(it) : layouts_.erase(it);
  }
}

void LogView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateScrollBar();
  RepaintAll();
}

void LogView::showEvent(QShowEvent* e) {
  QAbstractScrollArea::showEvent(e);
  RepaintAll();  // what was arranged before it was hidden is gone from the screen
}

void LogView::changeEvent(QEvent* e) {
  QAbstractScrollArea::changeEvent(e);
  if (e->type() == QEvent::FontChange) {
    plainFont_ = PlainFont(font());
    layouts_.clear();
    glyphs_ = std::make_unique<PlainGlyphs>(plainFont_);
    UpdateScrollBar();
    RepaintAll();
  }
}

// -------------------------------------------------------------- saving

QString LogView::WholeText() {
  Flush();
  QString out;
  out.reserve(chars_ + qsizetype(lines_.size()));
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i].text;
    if (i + 1 < lines_.size() && !lines_[i].soft) out += QLatin1Char('\n');
  }
  return out;
}

QString LogView::SaveTo(const QString& path) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  const QByteArray bytes = WholeText().toUtf8();
  if (file.write(bytes) != bytes.size() || !file.commit()) return file.errorString();
  return {};
}

void LogView::SaveLog() {
  const auto say = [chinese = chinese_ && chinese_()](const Said& s) { return s.In(chinese); };
  const QString start = lastSaved_.isEmpty() ? QDir::home().filePath(QStringLiteral("tarnwick-log.txt")) : lastSaved_;
  const QString path = QFileDialog::getSaveFileName(this, say(kSaveTitle), start, say(kTextFiles));
  if (path.isEmpty()) return;
  lastSaved_ = path;
  const QString why = SaveTo(path);
  if (!why.isEmpty()) ShowTextBox(BoxKind::Message, say(kSaveFailed).arg(QDir::toNativeSeparators(path), why), this);
}

// --------------------------------------------------------- selection

LogView::Spot LogView::SpotAt(QPoint p, bool scrollAtEdges) {
  QScrollBar* bar = verticalScrollBar();
  // Lines may have come, gone or grown since the last paint.
  const std::vector<Shown> now = Arrange();
  if (now.empty()) return Spot{LastId(), int(lines_.back().text.size())};
  if (p.y() < now.front().y) {
    if (scrollAtEdges) bar->setValue(bar->value() - 1);
    return Spot{now.front().line, 0};
  }
  for (const Shown& s : now) {
    const int inside = p.y() - s.y;
    if (inside < s.height) return Spot{s.line, s.layout->CursorAt(QPointF(p.x() - kMargin, inside))};
  }
  if (scrollAtEdges && p.y() >= viewport()->height()) bar->setValue(bar->value() + 1);
  return Spot{now.back().line, int(LineById(now.back().line).text.size())};
}

QString LogView::SelectedText() const {
  const Spot from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
  QString out;
  if (from == to) return out;
  for (qint64 id = std::max(from.line, FirstId()); id <= std::min(to.line, LastId()); ++id) {
    const Line& line = LineById(id);
    const int start = id == from.line ? from.pos : 0;
    const int end = id == to.line ? to.pos : int(line.text.size());
    out += line.text.mid(start, end - start);
    if (id != to.line && !line.soft) out += QLatin1Char('\n');
  }
  return out;
}

void LogView::SelectAll() {
  anchor_ = Spot{FirstId(), 0};
  caret_ = Spot{LastId(), int(lines_.back().text.size())};
  RepaintAll();
}

void LogView::CopySelection() const {
  const QString text = SelectedText();
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void LogView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
  const Spot s = SpotAt(e->position().toPoint(), false);
  if (!(e->modifiers() & Qt::ShiftModifier)) anchor_ = s;
  caret_ = s;
  selecting_ = true;
  RepaintAll();
}

void LogView::mouseMoveEvent(QMouseEvent* e) {
  if (!selecting_ || !(e->buttons() & Qt::LeftButton)) return QAbstractScrollArea::mouseMoveEvent(e);
  caret_ = SpotAt(e->position().toPoint(), true);
  RepaintAll();
  // As X11 users expect: what is selected can be pasted with the middle button.
  if (QClipboard* c = QApplication::clipboard(); c->supportsSelection()) c->setText(SelectedText(), QClipboard::Selection);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(e);
  // A word is whatever lies between spaces: a reply's value, an address.
  const Spot s = SpotAt(e->position().toPoint(), false);
  const QString& text = LineById(s.line).text;
  int from = std::min<int>(s.pos, int(text.size())), to = from;
  while (from > 0 && !text[from - 1].isSpace()) --from;
  while (to < text.size() && !text[to].isSpace()) ++to;
  anchor_ = Spot{s.line, from};
  caret_ = Spot{s.line, to};
  selecting_ = false;
  RepaintAll();
}

void LogView::keyPressEvent(QKeyEvent* e) {
  if (e == QKeySequence::Copy) return CopySelection();
  if (e == QKeySequence::SelectAll) return SelectAll();
  if (e == QKeySequence::Save) return SaveLog();
  QAbstractScrollArea::keyPressEvent(e);
}

void LogView::contextMenuEvent(QContextMenuEvent* e) {
  const auto say = [chinese = chinese_ && chinese_()](const Said& s) { return s.In(chinese); };
  QMenu menu(this);
  QAction* copy = menu.addAction(say(kCopy), this, &LogView::CopySelection);
  copy->setShortcut(QKeySequence::Copy);
  copy->setEnabled(anchor_ != caret_);
  menu.addSeparator();
  QAction* all = menu.addAction(say(kSelectAll), this, &LogView::SelectAll);
  all->setShortcut(QKeySequence::SelectAll);
  menu.addSeparator();
  QAction* save = menu.addAction(say(kSaveLog), this, &LogView::SaveLog);
  save->setShortcut(QKeySequence::Save);
  menu.exec(e->globalPos());
}

}  // namespace tw::qt
