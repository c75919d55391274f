#include "ui/event_loop.h"

#include <algorithm>

namespace tw::ui {

EventLoop::~EventLoop() { Detach(); }

void EventLoop::Post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> g(lock_);
    posted_.push_back(std::move(fn));
  }
  wake_.notify_one();
}

void EventLoop::Attach(ui::Form& form) {
  Detach();
  form_ = &form;
  form_->SetObserver(this);
  for (ui::Timer* t : form_->Timers()) TimerChanged(*t);
}

void EventLoop::Detach() {
  if (form_ && form_->GetObserver() == this) form_->SetObserver(nullptr);
  form_ = nullptr;
  due_.clear();
}

// As a toolkit timer does: enabling it, or changing its interval, starts a
// whole interval from now.
void EventLoop::TimerChanged(ui::Timer& t) {
  if (t.Enabled() && t.Interval() > 0) {
    due_[&t] = Clock::now() + std::chrono::milliseconds(t.Interval());
  } else {
    due_.erase(&t);
  }
}

bool EventLoop::RunUntil(const std::function<bool()>& done, Clock::time_point deadline) {
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return done();
    Turn(deadline);
  }
}

void EventLoop::RunFor(Clock::duration span) {
  const Clock::time_point end = Clock::now() + span;
  while (Clock::now() < end) Turn(end);
}

void EventLoop::Turn(Clock::time_point until) {
  Clock::time_point wakeAt = until;
  for (const auto& [timer, at] : due_) wakeAt = std::min(wakeAt, at);
  std::deque<std::function<void()>> work;
  {
    std::unique_lock<std::mutex> lk(lock_);
    wake_.wait_until(lk, wakeAt, [this] { return !posted_.empty(); });
    work.swap(posted_);
  }
  // The link's hand-overs first: an answer that is in beats the time-out
  // that would have passed over it.
  for (auto& fn : work) fn();
  RunDueTicks();
}

void EventLoop::RunDueTicks() {
  if (!form_) return;
  const Clock::time_point now = Clock::now();
  // In the form's order of timers, so that the first made wins a tie, as
  // the timers of one window would.
  for (ui::Timer* t : form_->Timers()) {
    auto it = due_.find(t);
    if (it == due_.end() || it->second > now) continue;
    // The next tick one interval on; the tick itself may restart or stop the
    // timer, which rewrites this.
    it->second = now + std::chrono::milliseconds(t->Interval());
    t->Tick();
  }
}

}  // namespace tw::ui
