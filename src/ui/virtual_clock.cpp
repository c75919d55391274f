#include "ui/virtual_clock.h"

namespace tw::ui {

VirtualClock::VirtualClock(Form& form, Observer* next) : form_(form), next_(next) {
  form_.SetObserver(this);
  for (Timer* t : form_.Timers()) TimerChanged(*t);
}

VirtualClock::~VirtualClock() {
  if (form_.GetObserver() == this) form_.SetObserver(next_);
}

void VirtualClock::Changed(Control& c, Prop p) {
  if (next_) next_->Changed(c, p);
}
void VirtualClock::LogAppended(RichEdit& log, std::string_view text, Colour colour) {
  if (next_) next_->LogAppended(log, text, colour);
}
void VirtualClock::LogCleared(RichEdit& log) {
  if (next_) next_->LogCleared(log);
}

void VirtualClock::TimerChanged(Timer& t) {
  if (t.Enabled() && t.Interval() > 0) {
    due_[&t] = now_ + t.Interval();
  } else {
    due_.erase(&t);
  }
  if (next_) next_->TimerChanged(t);
}

Timer* VirtualClock::Earliest(std::int64_t limit) {
  Timer* best = nullptr;
  std::int64_t at = limit + 1;
  // Timers created first win a tie, as the timers of one window would.
  for (Timer* t : form_.Timers()) {
    auto it = due_.find(t);
    if (it != due_.end() && it->second < at) {
      at = it->second;
      best = t;
    }
  }
  return best;
}

bool VirtualClock::RunNext(std::int64_t limitMs) {
  Timer* t = Earliest(now_ + limitMs);
  if (!t) return false;
  now_ = due_[t];
  due_[t] = now_ + t->Interval();
  t->Tick();  // may restart or stop the timer, which rewrites its entry
  return true;
}

void VirtualClock::Advance(std::int64_t ms) {
  std::int64_t end = now_ + ms;
  while (RunNext(end - now_)) {
  }
  now_ = end;
}

}  // namespace tw::ui
