// The main form as start-up leaves it, without a display, a port or hooks,
// made once per process (that takes milliseconds, an input microseconds) and
// put back into that start state before every input, so that no input can
// depend on the ones before it and every crash reproduces on its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/main_form.h"

namespace tw::fuzz {

class HeadlessForm {
 public:
  // `settingsPath` is read at start-up and by LoadSettings; the form never
  // writes it (FormDestroy is not run).
  explicit HeadlessForm(const std::string& settingsPath);
  ~HeadlessForm();

  app::TForm1& form() { return form_; }
  // Back to the state right after start-up. A control that does not come
  // back is a crash, since it would make the next input's outcome depend on
  // this one.
  void Reset();
  // What a person's pick of the model does: the selection and its change.
  void PickModel(int index);

 private:
  struct ControlState {
    std::string text;
    std::vector<std::string> items;
    int itemIndex;
    bool enabled, visible, checked, readOnly;
    ui::Rect bounds;
  };
  struct TimerState {
    int interval;
    bool enabled;
  };
  // Every change of a control or timer reaches the view through the form's
  // observer; here it marks what Reset has to put back.
  class Changes : public ui::Observer {
   public:
    explicit Changes(HeadlessForm& owner) : owner_(owner) {}
    void Changed(ui::Control& c, ui::Prop) override { owner_.MarkChanged(c); }
    void LogAppended(ui::RichEdit& log, std::string_view, ui::Colour) override { owner_.MarkChanged(log); }
    void LogCleared(ui::RichEdit& log) override { owner_.MarkChanged(log); }
    void TimerChanged(ui::Timer&) override { owner_.timersChanged_ = true; }

   private:
    HeadlessForm& owner_;
  };

  static ControlState StateOf(ui::Control& c);
  static bool Same(ui::Control& c, const ControlState& s);
  void MarkChanged(ui::Control& c);
  void Restore(ui::Control& c, const ControlState& s);

  app::TForm1 form_;
  Changes changes_{*this};
  std::vector<ui::Control*> controls_;  // the form itself first
  std::vector<ControlState> start_;     // by index in controls_
  std::unordered_map<const ui::Control*, std::size_t> indexOf_;
  std::vector<TimerState> startTimers_;
  std::uint32_t readStep_ = 0, writeStep_ = 0;
  bool mouseTestMode_ = false, keyboardTestMode_ = false, mouseMoveThrottle_ = false;
  hid::KeyboardState keyboard_;
  std::uint8_t mouseButtons_ = 0;
  std::int32_t lastMouseX_ = 0, lastMouseY_ = 0;
  link::Dialect dialect_ = link::Dialect::Crlf;
  std::vector<std::size_t> changed_;  // indexes into controls_, each once
  std::vector<bool> isChanged_;
  bool timersChanged_ = false;
};

}  // namespace tw::fuzz
