// The toolkit-free GUI thread: posted work in order, timers on the real
// clock, never early, restarted by a disable and enable.
#include "ui/event_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tw::ui {
namespace {

using Clock = EventLoop::Clock;
using std::chrono::milliseconds;

TEST(EventLoop, RunsWorkPostedFromAnotherThreadOnItsOwnInOrder) {
  EventLoop loop;
  std::vector<int> ran;
  std::atomic<bool> foreign{false};
  const std::thread::id self = std::this_thread::get_id();
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i) {
      loop.Post([&, i] {
        if (std::this_thread::get_id() != self) foreign = true;
        ran.push_back(i);
      });
    }
  });
  poster.join();
  EXPECT_TRUE(loop.RunUntil([&] { return ran.size() == 100; }, Clock::now() + std::chrono::seconds(5)));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(ran[i], i);
  EXPECT_FALSE(foreign);
}

TEST(EventLoop, TicksAnAttachedFormsTimerNoSoonerThanItsInterval) {
  ui::Form form("F", 10, 10);
  ui::Timer* timer = form.MakeTimer("T", 40, false);
  int ticks = 0;
  timer->OnTimer = [&] { ++ticks; };
  EventLoop loop;
  loop.Attach(form);
  const auto start = Clock::now();
  timer->SetEnabled(true);
  ASSERT_TRUE(loop.RunUntil([&] { return ticks == 3; }, start + std::chrono::seconds(5)));
  EXPECT_GE(Clock::now() - start, milliseconds(3 * 40));
}

TEST(EventLoop, DisablingAndEnablingRestartsTheCount) {
  ui::Form form("F", 10, 10);
  ui::Timer* timer = form.MakeTimer("T", 100, true);
  Clock::time_point tickedAt{};
  timer->OnTimer = [&] { tickedAt = Clock::now(); };
  EventLoop loop;
  loop.Attach(form);
  loop.RunFor(milliseconds(60));
  const auto restarted = Clock::now();
  timer->SetEnabled(false);
  timer->SetEnabled(true);
  ASSERT_TRUE(loop.RunUntil([&] { return tickedAt != Clock::time_point{}; }, restarted + std::chrono::seconds(5)));
  EXPECT_GE(tickedAt - restarted, milliseconds(100));
}

TEST(EventLoop, WorkThatIsInRunsBeforeATickThatIsDue) {
  ui::Form form("F", 10, 10);
  ui::Timer* timer = form.MakeTimer("T", 1, true);
  std::vector<std::string> order;
  timer->OnTimer = [&] {
    order.push_back("tick");
    timer->SetEnabled(false);
  };
  EventLoop loop;
  loop.Attach(form);
  std::this_thread::sleep_for(milliseconds(5));  // the tick is due
  loop.Post([&] { order.push_back("posted"); });
  loop.RunUntil([&] { return order.size() == 2; }, Clock::now() + std::chrono::seconds(5));
  EXPECT_EQ(order, (std::vector<std::string>{"posted", "tick"}));
}

TEST(EventLoop, ADetachedFormsTimerNoLongerTicks) {
  ui::Form form("F", 10, 10);
  ui::Timer* timer = form.MakeTimer("T", 1, true);
  int ticks = 0;
  timer->OnTimer = [&] { ++ticks; };
  EventLoop loop;
  loop.Attach(form);
  loop.Detach();
  EXPECT_EQ(form.GetObserver(), nullptr);
  loop.RunFor(milliseconds(20));
  EXPECT_EQ(ticks, 0);
}

}  // namespace
}  // namespace tw::ui
