// The GUI thread of a form without a toolkit: runs the work the link worker
// hands over, and ticks the form's timers on the real, steady clock. One
// loop drives one form, on whichever thread calls Run*; several forms on
// several threads each have their own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "ui/controls.h"

namespace tw::ui {

class EventLoop : public ui::Observer {
 public:
  using Clock = std::chrono::steady_clock;

  EventLoop() = default;
  ~EventLoop() override;
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Any thread: `fn` runs on the loop's thread, after everything posted
  // before it. Work still queued when the loop goes is dropped.
  void Post(std::function<void()> fn);

  // Drives `form`'s timers from now on: the loop becomes its observer. The
  // form is made after its environment, which already needs Post, hence
  // apart from the constructor. The loop must outlive the form or Detach.
  void Attach(ui::Form& form);
  void Detach();

  // Runs posted work and due ticks until `done` holds (asked after every
  // turn) or `deadline` passes; the last answer of `done`.
  bool RunUntil(const std::function<bool()>& done, Clock::time_point deadline);
  // Runs for `span`, whatever happens.
  void RunFor(Clock::duration span);

  // ui::Observer: only timers concern the loop.
  void Changed(ui::Control&, ui::Prop) override {}
  void LogAppended(ui::RichEdit&, std::string_view, ui::Colour) override {}
  void LogCleared(ui::RichEdit&) override {}
  void TimerChanged(ui::Timer& t) override;

 private:
  // One turn: waits until work is posted, a tick is due or `until` comes,
  // then runs the posted work and the ticks that are due.
  void Turn(Clock::time_point until);
  void RunDueTicks();

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> posted_;

  // Loop thread only.
  ui::Form* form_ = nullptr;
  std::map<ui::Timer*, Clock::time_point> due_;  // next tick of each running timer
};

}  // namespace tw::ui
