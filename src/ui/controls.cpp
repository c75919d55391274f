#include "ui/controls.h"

#include <algorithm>
#include <exception>

namespace tw::ui {

std::string_view GbkBytePrefix(std::string_view s, std::size_t bytes) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    const bool pair = i + 1 < s.size() && ((b >= 0x81 && b <= 0xFE) || (b == '\r' && s[i + 1] == '\n'));
    const std::size_t unit = pair ? 2 : 1;
    if (i + unit > bytes) break;
    i += unit;
  }
  return s.substr(0, i);
}

// ---- Control ----

Control::Control(Form& form, Kind kind, std::string name, Control* parent, Rect bounds, const Design& d)
    : form_(form),
      kind_(kind),
      name_(std::move(name)),
      parent_(parent),
      bounds_(bounds),
      text_(d.text),
      enabled_(d.enabled),
      visible_(d.visible) {
  if (parent_ && parent_ != this) parent_->children_.push_back(this);
}

void Control::Notify(Prop p) {
  if (Observer* o = form_.GetObserver()) o->Changed(*this, p);
}

void Control::SetBounds(Rect r) {
  if (r.x == bounds_.x && r.y == bounds_.y && r.w == bounds_.w && r.h == bounds_.h) return;
  bounds_ = r;
  Notify(Prop::Bounds);
}

void Control::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  Notify(Prop::Enabled);
}

void Control::SetVisible(bool on) {
  if (visible_ == on) return;
  visible_ = on;
  Notify(Prop::Visible);
}

bool Control::Operable() const {
  for (const Control* c = this; c; c = (c->parent_ == c ? nullptr : c->parent_)) {
    if (!c->enabled_ || !c->visible_) return false;
  }
  return true;
}

void Control::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  Notify(Prop::Text);
}

void Control::UserClick() {
  if (!Operable()) return;
  form_.Guard([this] {
    if (OnClick) OnClick();
  });
}

void Control::UserMouseDown() {
  if (!Operable()) return;
  form_.Guard([this] {
    if (OnMouseDown) OnMouseDown();
  });
}

void Control::UserMouseUp() {
  // A release follows the press even if the press disabled the control.
  if (!visible_) return;
  form_.Guard([this] {
    if (OnMouseUp) OnMouseUp();
  });
}

// ---- Edit ----

Edit::Edit(Form& f, std::string n, Control* p, Rect r, const Design& d, Kind k)
    : Control(f, k, std::move(n), p, r, d), maxLength_(d.maxLength), readOnly_(d.readOnly), scrollBars_(d.scrollBars) {}

void Edit::SetReadOnly(bool on) {
  if (readOnly_ == on) return;
  readOnly_ = on;
  Notify(Prop::ReadOnly);
}

void Edit::UserType(std::string_view text) {
  if (!Operable() || readOnly_) return;
  std::string next = text_;
  if (maxLength_ > 0) {
    // Bytes, not characters: a memo's text goes out as a data command whose
    // header gives its length in two hex digits.
    const auto limit = static_cast<std::size_t>(maxLength_);
    next += GbkBytePrefix(text, next.size() >= limit ? 0 : limit - next.size());
  } else {
    next += text;
  }
  SetText(std::move(next));
  if (OnUserEdit) OnUserEdit();
}

void Edit::UserSetText(std::string text) {
  if (!Operable() || readOnly_) return;
  SetText(std::move(text));
  if (OnUserEdit) OnUserEdit();
}

// ---- ComboBox ----

ComboBox::ComboBox(Form& f, std::string n, Control* p, Rect r, const Design& d)
    : Control(f, Kind::ComboBox, std::move(n), p, r, d), items_(d.items), hints_(items_.size()), itemIndex_(-1) {
  if (d.itemIndex >= 0 && d.itemIndex < static_cast<int>(items_.size())) itemIndex_ = d.itemIndex;
  text_.clear();
}

void ComboBox::SetItems(std::vector<std::string> items, std::vector<std::string> hints) {
  items_ = std::move(items);
  hints_ = std::move(hints);
  hints_.resize(items_.size());
  itemIndex_ = -1;
  Notify(Prop::Items);
}

void ComboBox::SetItemIndex(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  Notify(Prop::ItemIndex);
}

std::string ComboBox::Text() const {
  return itemIndex_ >= 0 ? items_[itemIndex_] : std::string();
}

void ComboBox::SetText(std::string text) {
  auto it = std::find(items_.begin(), items_.end(), text);
  SetItemIndex(it == items_.end() ? -1 : static_cast<int>(it - items_.begin()));
}

void ComboBox::UserDropDown() {
  if (!Operable()) return;
  form_.Guard([this] {
    if (OnDropDown) OnDropDown();
  });
}

void ComboBox::UserPick(int index) {
  if (!Operable()) return;
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  form_.Guard([this, index] {
    SetItemIndex(index);
    if (OnChange) OnChange();
  });
}

// ---- CheckControl ----

CheckControl::CheckControl(Form& f, Kind k, std::string n, Control* p, Rect r, const Design& d)
    : Control(f, k, std::move(n), p, r, d), checked_(d.checked) {}

void CheckControl::SetChecked(bool on) {
  if (checked_ == on) return;
  if (on && kind_ == Kind::RadioButton && parent_) {
    for (Control* sib : parent_->Children()) {
      if (sib != this && sib->GetKind() == Kind::RadioButton) static_cast<CheckControl*>(sib)->SetChecked(false);
    }
  }
  checked_ = on;
  Notify(Prop::Checked);
  // A radio button raises its click only when it becomes checked.
  if ((on || kind_ == Kind::CheckBox) && OnClick) OnClick();
}

void CheckControl::UserClick() {
  if (!Operable()) return;
  form_.Guard([this] {
    if (kind_ == Kind::RadioButton) {
      SetChecked(true);
    } else {
      SetChecked(!checked_);
    }
    if (OnUserEdit) OnUserEdit();
  });
}

// ---- RichEdit ----

RichEdit::RichEdit(Form& f, std::string n, Control* p, Rect r, const Design& d)
    : Control(f, Kind::RichEdit, std::move(n), p, r, d), scrollBars_(d.scrollBars) {
  // The log's bound, taken at once: regrown by doubling, the text would be
  // copied and its pages touched afresh at every step on the way there.
  // Pages nobody wrote to cost no memory.
  text_.reserve(kCapacity + kAppendSlack);
  if (!text_.empty()) runs_.push_back({text_.size(), clBlack});
}

void RichEdit::SetText(std::string text) {
  Clear();
  Append(text, clBlack);
}

void RichEdit::Append(std::string_view text, Colour colour) {
  if (text.empty()) return;
  text_.append(text);
  if (!runs_.empty() && runs_.back().colour == colour) {
    runs_.back().length += text.size();
  } else {
    runs_.push_back({text.size(), colour});
  }
  if (Observer* o = form_.GetObserver()) o->LogAppended(*this, text, colour);
  if (text_.size() > kCapacity) Trim();
}

void RichEdit::Trim() {
  std::size_t cut = text_.size() - kTrimTo;
  // Start the kept text at a line start, unless no line end lies near.
  std::size_t nl = text_.find('\n', cut);
  if (nl != std::string::npos && nl + 1 < text_.size() && nl - cut < kCapacity - kTrimTo) cut = nl + 1;
  text_.erase(0, cut);
  std::size_t left = cut;
  auto it = runs_.begin();
  while (it != runs_.end() && left >= it->length) {
    left -= it->length;
    ++it;
  }
  runs_.erase(runs_.begin(), it);
  if (left && !runs_.empty()) runs_.front().length -= left;
}

void RichEdit::Clear() {
  text_.clear();
  runs_.clear();
  if (Observer* o = form_.GetObserver()) o->LogCleared(*this);
}

Colour RichEdit::ColourAt(std::size_t pos) const {
  for (const Run& r : runs_) {
    if (pos < r.length) return r.colour;
    pos -= r.length;
  }
  return clBlack;
}

// ---- Timer ----

Timer::Timer(Form& form, std::string name, int intervalMs, bool enabled)
    : form_(form), name_(std::move(name)), interval_(intervalMs), enabled_(enabled) {}

void Timer::SetInterval(int ms) {
  if (ms == interval_) return;
  interval_ = ms;
  if (Observer* o = form_.GetObserver()) o->TimerChanged(*this);
}

void Timer::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  if (Observer* o = form_.GetObserver()) o->TimerChanged(*this);
}

void Timer::Tick() {
  if (!enabled_) return;
  form_.Guard([this] {
    if (OnTimer) OnTimer();
  });
}

// ---- Form ----

Form::Form(std::string name, int clientWidth, int clientHeight)
    : Control(*this, Kind::Form, std::move(name), nullptr, Rect{0, 0, clientWidth, clientHeight}, Design{}) {
  byName_.emplace(name_, this);
}

Form::~Form() = default;

void Form::Adopt(std::unique_ptr<Control> c) {
  order_.push_back(c.get());
  byName_.emplace(c->Name(), c.get());
  owned_.push_back(std::move(c));
}

Timer* Form::MakeTimer(std::string name, int intervalMs, bool enabled) {
  timers_.push_back(std::make_unique<Timer>(*this, std::move(name), intervalMs, enabled));
  timerOrder_.push_back(timers_.back().get());
  return timers_.back().get();
}

Control* Form::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

void Form::SetWidth(int outer) {
  Rect r = bounds_;
  r.w = outer - kFrameWidth;
  SetBounds(r);
}

void Form::ShowMessage(const std::string& text) {
  if (OnShowMessage) OnShowMessage(text);
}

void Form::ShowError(const std::string& text) {
  if (OnShowError) OnShowError(text);
}

void Form::Guard(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    ShowError(e.what());
  } catch (...) {
    // Not one of ours: the box comes up with no message.
    ShowError(std::string());
  }
}

}  // namespace tw::ui
