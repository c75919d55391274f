// The form's input hooks on Linux. Which capture watches the desktop follows
// the platform Qt runs on (X Record beside Qt's X11 platform); where none
// can, or where one cannot see the program's own windows, the input that
// reaches those windows is taken from Qt, so that a test mode can always be
// used, and left with Escape, in Tarnwick's own window.
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "qtview/desktop_capture.h"
#include "qtview/key_levels.h"
#include "ui/input_hooks.h"

class QEvent;

namespace tw::qt {

// An event Qt delivers to one of our windows. `levels` turns key codes into
// keysyms (none: the keysym Qt reports).
HookEvents FromQt(const QEvent& e, KeyLevelTable* levels);

class DesktopHooks : public QObject, public ui::InputHooks {
 public:
  // `display`: the X display to watch; nullptr is $DISPLAY.
  explicit DesktopHooks(const char* display = nullptr);
  ~DesktopHooks() override;

  ui::HookHandle InstallMouseHook(std::function<void(const ui::MouseHookEvent&)> proc) override;
  ui::HookHandle InstallKeyboardHook(std::function<void(const ui::KeyHookEvent&)> proc) override;
  void Unhook(ui::HookHandle handle) override;
  ui::HookReach Reach() const override { return reach_; }
  std::string Limitation() const override { return limitation_; }
  std::uint32_t Now() override;

  // Events the capture has read so far (benchmarks).
  std::uint64_t CapturedEvents() const { return capture_ ? capture_->EventCount() : 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Start();
  void StopIfUnused();
  void WatchOwnWindows();
  void Dispatch(const HookEvents& events);
  // Called on the capture thread: queues the event and wakes the GUI thread
  // once for everything queued until it gets there.
  void Hand(const HookEvents& e);
  void DrainOnGuiThread();

  std::optional<std::string> display_;  // none: $DISPLAY
  std::unique_ptr<DesktopCapture> capture_;
  std::unique_ptr<KeyLevelTable> levels_;
  bool started_ = false;
  bool filtering_ = false;
  ui::HookReach reach_ = ui::HookReach::Desktop;
  std::string limitation_;
  // Without a capture, the own windows' events are stamped in the order
  // they come.
  std::uint32_t ownInputCount_ = 0;
  std::function<void(const ui::MouseHookEvent&)> mouse_;
  std::function<void(const ui::KeyHookEvent&)> keyboard_;
  // Posted work checks it, so none reaches hooks that are gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::mutex lock_;
  std::deque<HookEvents> queued_;  // under lock_
  bool wakePending_ = false;       // under lock_
};

}  // namespace tw::qt
