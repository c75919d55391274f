// A small control model with the semantics the form's handlers rely on.
// It knows nothing of any toolkit: the Qt view mirrors it, tests drive it
// directly. Texts are 8-bit (GBK); the view converts to and from Unicode.
//
// Two kinds of entry:
//  - program calls (SetText, SetChecked, SetItemIndex, ...) change state the
//    way code on the form would; they raise only the events a program change
//    raises (a radio button that becomes checked raises its click), and an
//    exception thrown by such a handler travels back to the caller;
//  - user calls (UserClick, UserPick, UserType, ...) are what the view (or a
//    test standing in for a person) reports; they are ignored on a control
//    that cannot be operated, and they run inside the form's guard, which
//    turns an escaping exception into the error box and goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw::ui {

enum class Kind {
  Form,
  Label,
  Edit,
  Memo,
  RichEdit,
  ComboBox,
  Button,
  RadioButton,
  CheckBox,
  GroupBox,
  Image,
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;  // w or h 0: size to the content
};

// 0xRRGGBB
using Colour = std::uint32_t;
inline constexpr Colour clRed = 0xFF0000;
inline constexpr Colour clBlue = 0x0000FF;
inline constexpr Colour clBlack = 0x000000;

// Start state of a control as designed.
struct Design {
  std::string text;                  // caption or text
  std::vector<std::string> items;    // combo boxes
  int itemIndex = -1;                // combo boxes
  int maxLength = 0;                 // edits, memos: 0 = no limit for typing
  bool readOnly = false;
  bool enabled = true;
  bool visible = true;
  bool checked = false;
  bool scrollBars = false;           // memos and the log
};

enum class Prop { Enabled, Visible, Text, Checked, Items, ItemIndex, Bounds, ReadOnly };

class Control;
class RichEdit;
class Timer;

// What the view hears of model changes.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void Changed(Control& c, Prop p) = 0;
  virtual void LogAppended(RichEdit& log, std::string_view text, Colour colour) = 0;
  virtual void LogCleared(RichEdit& log) = 0;
  virtual void TimerChanged(Timer& t) = 0;
};

class Form;

class Control {
 public:
  Control(Form& form, Kind kind, std::string name, Control* parent, Rect bounds, const Design& d);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Form& Owner() const { return form_; }
  Kind GetKind() const { return kind_; }
  const std::string& Name() const { return name_; }
  Control* Parent() const { return parent_; }
  const std::vector<Control*>& Children() const { return children_; }
  Rect Bounds() const { return bounds_; }
  void SetBounds(Rect r);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool Visible() const { return visible_; }
  void SetVisible(bool on);
  // Enabled and visible, with every parent up to the form.
  bool Operable() const;

  // Caption of labels, buttons, boxes and the form; text of edits; the
  // selected item of a combo box.
  virtual std::string Text() const { return text_; }
  virtual void SetText(std::string text);

  // Events. A handler is a plain function; the form runs user events in its
  // guard.
  std::function<void()> OnClick;
  std::function<void()> OnChange;
  std::function<void()> OnDropDown;
  std::function<void()> OnMouseDown;
  std::function<void()> OnMouseUp;
  // A person changed what the control holds (typed into an edit, clicked a
  // radio button or check box); a program change never raises it. Raised
  // after the change and its own events.
  std::function<void()> OnUserEdit;

  // A person clicks the control (buttons; radio buttons and check boxes
  // override it).
  virtual void UserClick();
  void UserMouseDown();
  void UserMouseUp();

 protected:
  void Notify(Prop p);

  Form& form_;
  Kind kind_;
  std::string name_;
  Control* parent_;
  std::vector<Control*> children_;
  Rect bounds_;
  std::string text_;
  bool enabled_;
  bool visible_;
};

class Label : public Control {
 public:
  Label(Form& f, std::string n, Control* p, Rect r, const Design& d) : Control(f, Kind::Label, std::move(n), p, r, d) {}
};

class GroupBox : public Control {
 public:
  GroupBox(Form& f, std::string n, Control* p, Rect r, const Design& d) : Control(f, Kind::GroupBox, std::move(n), p, r, d) {}
};

class Image : public Control {
 public:
  Image(Form& f, std::string n, Control* p, Rect r, const Design& d) : Control(f, Kind::Image, std::move(n), p, r, d) {}
};

class Button : public Control {
 public:
  Button(Form& f, std::string n, Control* p, Rect r, const Design& d) : Control(f, Kind::Button, std::move(n), p, r, d) {}
};

// Single- and multi-line edits. The limit binds typing only.
class Edit : public Control {
 public:
  Edit(Form& f, std::string n, Control* p, Rect r, const Design& d, Kind k = Kind::Edit);
  int MaxLength() const { return maxLength_; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on);
  bool ScrollBars() const { return scrollBars_; }
  // A person types `text` at the end. The limit counts bytes, as an 8-bit
  // edit does: a GBK double-byte character weighs two, a line break (CR LF)
  // two, and typing stops at the first one that does not fit whole.
  void UserType(std::string_view text);
  // A person's edit as a whole (the view reports the widget's new text);
  // the view has already held typing to the limit.
  void UserSetText(std::string text);

 private:
  int maxLength_;
  bool readOnly_;
  bool scrollBars_;
};

class Memo : public Edit {
 public:
  Memo(Form& f, std::string n, Control* p, Rect r, const Design& d) : Edit(f, std::move(n), p, r, d, Kind::Memo) {}
};

// Drop-down list: the user can only pick an item.
class ComboBox : public Control {
 public:
  ComboBox(Form& f, std::string n, Control* p, Rect r, const Design& d);
  const std::vector<std::string>& Items() const { return items_; }
  // Replaces the items; the selection is cleared. `hints` says per item what
  // it is (the view shows it beside the item in the list and as its tooltip);
  // the item's text stays what is picked. Missing hints are empty.
  void SetItems(std::vector<std::string> items, std::vector<std::string> hints = {});
  // One per item.
  const std::vector<std::string>& ItemHints() const { return hints_; }
  int ItemIndex() const { return itemIndex_; }
  // Program selection: raises no change event; an index outside the list
  // selects nothing.
  void SetItemIndex(int index);
  std::string Text() const override;
  // Combo text is the selected item; a program setting a text selects the
  // item equal to it, or nothing.
  void SetText(std::string text) override;

  // The list drops down (the handler may refill it).
  void UserDropDown();
  // A person picks an item: selected, then the change event, also when the
  // same item is picked again.
  void UserPick(int index);

 private:
  std::vector<std::string> items_;
  std::vector<std::string> hints_;
  int itemIndex_;
};

// Radio buttons and check boxes.
class CheckControl : public Control {
 public:
  CheckControl(Form& f, Kind k, std::string n, Control* p, Rect r, const Design& d);
  bool Checked() const { return checked_; }
  // Radio button: checking an unchecked one unchecks its siblings (same
  // parent) and raises its click; checking the checked one raises nothing;
  // unchecking raises nothing. Check box: raises its click whenever the
  // state changes.
  void SetChecked(bool on);
  void UserClick() override;

 private:
  bool checked_;
};

class RadioButton : public CheckControl {
 public:
  RadioButton(Form& f, std::string n, Control* p, Rect r, const Design& d) : CheckControl(f, Kind::RadioButton, std::move(n), p, r, d) {}
};

class CheckBox : public CheckControl {
 public:
  CheckBox(Form& f, std::string n, Control* p, Rect r, const Design& d) : CheckControl(f, Kind::CheckBox, std::move(n), p, r, d) {}
};

// The traffic log: text with a colour per byte, kept as runs.
class RichEdit : public Control {
 public:
  // The log keeps at most this many bytes; past it the oldest text goes,
  // cut at a line start, down to kTrimTo. The newest text always stays.
  static constexpr std::size_t kCapacity = 4u << 20;
  static constexpr std::size_t kTrimTo = 3u << 20;
  // Room past kCapacity that the text is made with, for the append that
  // crosses the bound before the trim.
  static constexpr std::size_t kAppendSlack = 64u << 10;

  RichEdit(Form& f, std::string n, Control* p, Rect r, const Design& d);
  std::size_t Length() const { return text_.size(); }
  std::string Text() const override { return text_; }
  void SetText(std::string text) override;  // replaces all, in black
  void Append(std::string_view text, Colour colour);
  void Clear();
  // Colour of the byte at `pos` (pos < Length()).
  Colour ColourAt(std::size_t pos) const;
  bool ScrollBars() const { return scrollBars_; }
  // The runs of equal colour, oldest first: (length, colour).
  struct Run {
    std::size_t length;
    Colour colour;
  };
  const std::vector<Run>& Runs() const { return runs_; }

 private:
  void Trim();
  std::vector<Run> runs_;
  bool scrollBars_;
};

// A periodic timer. Interval changes and enabling restart its count.
class Timer {
 public:
  Timer(Form& form, std::string name, int intervalMs, bool enabled);
  const std::string& Name() const { return name_; }
  int Interval() const { return interval_; }
  void SetInterval(int ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  std::function<void()> OnTimer;
  // The driver calls this at each tick; runs OnTimer in the form's guard.
  void Tick();

 private:
  Form& form_;
  std::string name_;
  int interval_;
  bool enabled_;
};

// The window and the owner of every control and timer.
class Form : public Control {
 public:
  // Outer width = client width + this (the frame the program counts with).
  static constexpr int kFrameWidth = 8;

  Form(std::string name, int clientWidth, int clientHeight);
  ~Form() override;

  template <class T>
  T* Make(std::string name, Control* parent, Rect r, const Design& d = {}) {
    auto c = std::make_unique<T>(*this, std::move(name), parent ? parent : this, r, d);
    T* raw = c.get();
    Adopt(std::move(c));
    return raw;
  }
  Timer* MakeTimer(std::string name, int intervalMs, bool enabled);

  Control* Find(std::string_view name) const;
  template <class T>
  T* FindAs(std::string_view name) const {
    return dynamic_cast<T*>(Find(name));
  }
  const std::vector<Control*>& All() const { return order_; }
  const std::vector<Timer*>& Timers() const { return timerOrder_; }

  // Outer width (frame included), as the program reads and sets it.
  int Width() const { return bounds_.w + kFrameWidth; }
  void SetWidth(int outer);
  int ClientWidth() const { return bounds_.w; }
  int ClientHeight() const { return bounds_.h; }

  // The texts a view adds of its own (a log's context menu, its boxes)
  // follow the form's interface language.
  virtual bool ShowsChinese() const { return false; }

  void SetObserver(Observer* o) { observer_ = o; }
  Observer* GetObserver() const { return observer_; }

  // Modal message box with one OK button; the view shows it, tests record.
  std::function<void(const std::string& text)> OnShowMessage;
  // The framework's error box.
  std::function<void(const std::string& text)> OnShowError;
  void ShowMessage(const std::string& text);
  void ShowError(const std::string& text);

  // Runs a user event: an exception that escapes ends the event, reaches the
  // error box, and the program goes on.
  void Guard(const std::function<void()>& fn);

 private:
  friend class Control;
  friend class Timer;
  void Adopt(std::unique_ptr<Control> c);
  std::vector<std::unique_ptr<Control>> owned_;
  std::vector<Control*> order_;
  std::map<std::string, Control*, std::less<>> byName_;
  std::vector<std::unique_ptr<Timer>> timers_;
  std::vector<Timer*> timerOrder_;
  Observer* observer_ = nullptr;
};

// The longest start of `s` within `bytes` bytes that splits neither a GBK
// double-byte character (a lead byte 0x81..0xFE and the byte after it) nor a
// CR LF line break.
std::string_view GbkBytePrefix(std::string_view s, std::size_t bytes);

}  // namespace tw::ui
