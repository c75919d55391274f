// Drives a form's timers from a clock that only moves when told, so timed
// behaviour can be tested without waiting.
#pragma once

#include <cstdint>
#include <map>

#include "ui/controls.h"

namespace tw::ui {

class VirtualClock : public Observer {
 public:
  // Becomes the form's observer; `next` (the view, if any) still hears
  // everything.
  explicit VirtualClock(Form& form, Observer* next = nullptr);
  ~VirtualClock() override;

  std::int64_t Now() const { return now_; }
  // Moves time on by `ms`, running each tick at its moment, in time order.
  void Advance(std::int64_t ms);
  // Moves time to the next tick, if any is due within `limitMs`; true if it ran.
  bool RunNext(std::int64_t limitMs);

  void Changed(Control& c, Prop p) override;
  void LogAppended(RichEdit& log, std::string_view text, Colour colour) override;
  void LogCleared(RichEdit& log) override;
  void TimerChanged(Timer& t) override;

 private:
  Timer* Earliest(std::int64_t limit);
  Form& form_;
  Observer* next_;
  std::int64_t now_ = 0;
  std::map<Timer*, std::int64_t> due_;  // next tick of each running timer
};

}  // namespace tw::ui
