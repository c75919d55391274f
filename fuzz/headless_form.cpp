#include "headless_form.h"

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "fuzz_support.h"

namespace tw::fuzz {

HeadlessForm::HeadlessForm(const std::string& settingsPath)
    : form_(app::Environment{
          // The worker stays parked (no port is ever opened): nothing is posted.
          .postToGui = [](std::function<void()>) {},
          .listPorts = [] { return std::vector<std::string>{}; },
          .settingsPath = settingsPath,
      }) {
  // A message box or an error box is a normal outcome, not a fault.
  form_.OnShowMessage = [](const std::string&) {};
  form_.OnShowError = [](const std::string&) {};
  // As the program starts it: an error (a bad settings file) ends start-up
  // where it happens, and the form goes on from there.
  try {
    form_.FormCreate();
  } catch (const std::exception&) {
  }

  controls_.push_back(&form_);
  controls_.insert(controls_.end(), form_.All().begin(), form_.All().end());
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    start_.push_back(StateOf(*controls_[i]));
    indexOf_[controls_[i]] = i;
  }
  isChanged_.assign(controls_.size(), false);
  for (const ui::Timer* t : form_.Timers()) startTimers_.push_back({t->Interval(), t->Enabled()});
  readStep_ = form_.ReadStep;
  writeStep_ = form_.WriteStep;
  mouseTestMode_ = form_.MouseTestMode;
  keyboardTestMode_ = form_.KeyboardTestMode;
  mouseMoveThrottle_ = form_.MouseMoveThrottle;
  keyboard_ = form_.Keyboard;
  mouseButtons_ = form_.MouseButtons;
  lastMouseX_ = form_.LastMouseX;
  lastMouseY_ = form_.LastMouseY;
  Require(form_.Link != nullptr, "start-up made no link worker");
  dialect_ = form_.Link->GetDialect();
  Require(form_.RichEdit1->Length() == 0, "the log is not empty after start-up");
  form_.SetObserver(&changes_);
}

HeadlessForm::~HeadlessForm() { form_.SetObserver(nullptr); }

// By kind rather than by dynamic_cast: each input puts dozens of controls
// back, and every dynamic_cast is a string comparison that libFuzzer traces.
namespace {

ui::ComboBox* AsComboBox(ui::Control& c) {
  return c.GetKind() == ui::Kind::ComboBox ? static_cast<ui::ComboBox*>(&c) : nullptr;
}
ui::CheckControl* AsCheck(ui::Control& c) {
  const ui::Kind k = c.GetKind();
  return k == ui::Kind::RadioButton || k == ui::Kind::CheckBox ? static_cast<ui::CheckControl*>(&c) : nullptr;
}
ui::Edit* AsEdit(ui::Control& c) {
  const ui::Kind k = c.GetKind();
  return k == ui::Kind::Edit || k == ui::Kind::Memo ? static_cast<ui::Edit*>(&c) : nullptr;
}

}  // namespace

HeadlessForm::ControlState HeadlessForm::StateOf(ui::Control& c) {
  ControlState s{c.Text(), {}, -1, c.Enabled(), c.Visible(), false, false, c.Bounds()};
  if (auto* combo = AsComboBox(c)) {
    s.items = combo->Items();
    s.itemIndex = combo->ItemIndex();
  }
  if (auto* check = AsCheck(c)) s.checked = check->Checked();
  if (auto* edit = AsEdit(c)) s.readOnly = edit->ReadOnly();
  return s;
}

bool HeadlessForm::Same(ui::Control& c, const ControlState& s) {
  const ui::Rect b = c.Bounds();
  if (c.Enabled() != s.enabled || c.Visible() != s.visible || b.x != s.bounds.x || b.y != s.bounds.y ||
      b.w != s.bounds.w || b.h != s.bounds.h) {
    return false;
  }
  if (auto* combo = AsComboBox(c)) return combo->ItemIndex() == s.itemIndex && combo->Items() == s.items;
  if (auto* check = AsCheck(c); check && check->Checked() != s.checked) return false;
  if (auto* edit = AsEdit(c); edit && edit->ReadOnly() != s.readOnly) return false;
  return c.Text() == s.text;
}

void HeadlessForm::MarkChanged(ui::Control& c) {
  const auto it = indexOf_.find(&c);
  Require(it != indexOf_.end(), "a control made after start-up");
  if (isChanged_[it->second]) return;
  isChanged_[it->second] = true;
  changed_.push_back(it->second);
}

void HeadlessForm::Restore(ui::Control& c, const ControlState& s) {
  if (auto* combo = AsComboBox(c)) {
    if (combo->Items() != s.items) combo->SetItems(s.items);
    combo->SetItemIndex(s.itemIndex);
  } else if (c.GetKind() == ui::Kind::RichEdit) {
    auto& log = static_cast<ui::RichEdit&>(c);
    if (log.Length() > 0) log.Clear();  // empty at the start (checked there)
  } else {
    c.SetText(s.text);
  }
  if (auto* edit = AsEdit(c)) edit->SetReadOnly(s.readOnly);
  c.SetEnabled(s.enabled);
  c.SetVisible(s.visible);
  c.SetBounds(s.bounds);
}

void HeadlessForm::Reset() {
  // Putting things back raises changes of its own (a radio button's siblings,
  // the captions a language button rewrites): repeat until nothing moves.
  std::vector<std::size_t> touched;
  for (int round = 0; !changed_.empty() || timersChanged_; ++round) {
    Require(round < 4, "the form does not settle back into its start state");
    const std::vector<std::size_t> changed = std::exchange(changed_, {});
    for (std::size_t i : changed) isChanged_[i] = false;
    timersChanged_ = false;
    touched.insert(touched.end(), changed.begin(), changed.end());
    // Unchecks first: checking a radio button unchecks its siblings.
    for (std::size_t i : changed) {
      if (auto* check = AsCheck(*controls_[i]); check && !start_[i].checked) {
        check->SetChecked(false);
      }
    }
    for (std::size_t i : changed) {
      if (auto* check = AsCheck(*controls_[i]); check && start_[i].checked) {
        check->SetChecked(true);
      }
    }
    for (std::size_t i : changed) Restore(*controls_[i], start_[i]);
    for (std::size_t i = 0; i < form_.Timers().size(); ++i) {
      form_.Timers()[i]->SetInterval(startTimers_[i].interval);
      form_.Timers()[i]->SetEnabled(startTimers_[i].enabled);
    }
  }
  for (std::size_t i : touched) Require(Same(*controls_[i], start_[i]), "a control did not return to its start state");
  form_.ReadStep = readStep_;
  form_.WriteStep = writeStep_;
  form_.MouseTestMode = mouseTestMode_;
  form_.KeyboardTestMode = keyboardTestMode_;
  form_.MouseMoveThrottle = mouseMoveThrottle_;
  form_.Keyboard = keyboard_;
  form_.MouseButtons = mouseButtons_;
  form_.LastMouseX = lastMouseX_;
  form_.LastMouseY = lastMouseY_;
  form_.Link->SetDialect(dialect_);
}

void HeadlessForm::PickModel(int index) {
  form_.ComboBoxModelNo->SetItemIndex(index);
  form_.ComboBoxModelNoChange();
}

}  // namespace tw::fuzz
