#include "qtview/desktop_hooks.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "qtview/desktop_rows.h"
#include "qtview/gui_thread.h"

namespace tw::qt {

namespace {

constexpr ui::HookHandle kMouseHandle = 1;
constexpr ui::HookHandle kKeyboardHandle = 2;

ui::MouseHookEvent At(ui::MouseMessage m, int x, int y, int wheel = 0) { return {m, x, y, wheel}; }

}  // namespace

HookEvents FromQt(const QEvent& event, KeyLevelTable* levels) {
  using M = ui::MouseMessage;
  HookEvents out;
  switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto& k = static_cast<const QKeyEvent&>(event);
      std::uint32_t vk = VirtualKeyOfQtKey(k, levels);
      // Whatever the platform tells, Escape must always be able to end a
      // test mode.
      if (vk == 0 && k.key() == Qt::Key_Escape) vk = 0x1B;
      out.key = ui::KeyHookEvent{event.type() == QEvent::KeyPress, vk};
      break;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
      const auto& m = static_cast<const QMouseEvent&>(event);
      const QPoint p = m.globalPosition().toPoint();
      if (event.type() == QEvent::MouseMove) {
        out.mouse = At(M::Move, p.x(), p.y());
        break;
      }
      // A double click is a second press to the hooks.
      const bool down = event.type() != QEvent::MouseButtonRelease;
      switch (m.button()) {
        case Qt::LeftButton: out.mouse = At(down ? M::LeftDown : M::LeftUp, p.x(), p.y()); break;
        case Qt::RightButton: out.mouse = At(down ? M::RightDown : M::RightUp, p.x(), p.y()); break;
        case Qt::MiddleButton: out.mouse = At(down ? M::MiddleDown : M::MiddleUp, p.x(), p.y()); break;
        default: out.mouse = At(M::Other, p.x(), p.y()); break;
      }
      break;
    }
    case QEvent::Wheel: {
      const auto& w = static_cast<const QWheelEvent&>(event);
      const QPoint p = w.globalPosition().toPoint();
      const int dy = w.angleDelta().y();
      out.mouse = dy != 0 ? At(M::Wheel, p.x(), p.y(), dy) : At(M::Other, p.x(), p.y());
      break;
    }
    default:
      break;
  }
  return out;
}

DesktopHooks::DesktopHooks(const char* display) {
  if (display) display_ = display;
}

DesktopHooks::~DesktopHooks() {
  *alive_ = false;
  if (capture_) capture_->Stop();
  if (filtering_ && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

void DesktopHooks::Start() {
  if (started_) return;
  started_ = true;
  // What Qt actually runs on decides, not what the environment offers: a
  // Wayland client's own input never passes through Xwayland.
  const QString platform = QGuiApplication::platformName();
  std::string why;
  for (const CaptureRow& row : Captures()) {
    if (platform != QLatin1String(row.platform)) continue;
    std::unique_ptr<DesktopCapture> capture = row.make(display_ ? display_->c_str() : nullptr);
    // The capture thread only reads and hands over; the hook procedures run
    // on the GUI thread, in the order the events happened.
    if (capture->Start([this](const HookEvents& e) { Hand(e); }, &why)) {
      capture_ = std::move(capture);
      break;
    }
  }
  if (capture_) {
    reach_ = capture_->Reach();
    if (reach_ == ui::HookReach::X11Windows) limitation_ = "a Wayland session";
    if (!capture_->SeesOwnWindows()) WatchOwnWindows();
    return;
  }
  reach_ = ui::HookReach::OwnWindows;
  if (why.empty()) why = "Qt runs on its " + platform.toStdString() + " platform, which X Record cannot watch";
  limitation_ = why;
  WatchOwnWindows();
}

void DesktopHooks::WatchOwnWindows() {
  if (!QCoreApplication::instance()) return;
  levels_ = LevelsFor(QGuiApplication::platformName());
  QCoreApplication::instance()->installEventFilter(this);
  filtering_ = true;
}

void DesktopHooks::StopIfUnused() {
  if (mouse_ || keyboard_) return;
  if (capture_) capture_->Stop();
  capture_.reset();
  if (filtering_) QCoreApplication::instance()->removeEventFilter(this);
  filtering_ = false;
  started_ = false;
  reach_ = ui::HookReach::Desktop;
  limitation_.clear();
}

std::uint32_t DesktopHooks::Now() { return capture_ ? capture_->Now() : ownInputCount_; }

ui::HookHandle DesktopHooks::InstallMouseHook(std::function<void(const ui::MouseHookEvent&)> proc) {
  mouse_ = std::move(proc);
  Start();
  return kMouseHandle;
}

ui::HookHandle DesktopHooks::InstallKeyboardHook(std::function<void(const ui::KeyHookEvent&)> proc) {
  keyboard_ = std::move(proc);
  Start();
  return kKeyboardHandle;
}

void DesktopHooks::Unhook(ui::HookHandle handle) {
  if (handle == kMouseHandle) mouse_ = nullptr;
  if (handle == kKeyboardHandle) keyboard_ = nullptr;
  StopIfUnused();
}

void DesktopHooks::Hand(const HookEvents& e) {
  {
    std::lock_guard<std::mutex> g(lock_);
    queued_.push_back(e);
    if (wakePending_) return;
    wakePending_ = true;
  }
  std::weak_ptr<bool> alive = alive_;
  RunOnGuiThread([this, alive] {
    auto a = alive.lock();
    if (a && *a) DrainOnGuiThread();
  });
}

// One event at a time: a hook procedure that opens a message box runs a
// nested event loop, whose own drain then goes on with the next event, so the
// order holds even then.
void DesktopHooks::DrainOnGuiThread() {
  for (;;) {
    HookEvents e;
    {
      std::lock_guard<std::mutex> g(lock_);
      if (queued_.empty()) {
        wakePending_ = false;
        return;
      }
      e = queued_.front();
      queued_.pop_front();
    }
    Dispatch(e);
  }
}

void DesktopHooks::Dispatch(const HookEvents& events) {
  if (events.key && keyboard_) keyboard_(*events.key);
  if (events.mouse && mouse_) mouse_(*events.mouse);
}

// Each input event reaches its window first and is then passed down to the
// widgets; taking it at the window sees it exactly once, and before any
// widget acts on it. It is never eaten.
bool DesktopHooks::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWindowType()) return false;
  HookEvents events = FromQt(*event, levels_.get());
  if (!events.key && !events.mouse) return false;
  const std::uint32_t time = capture_ ? capture_->Now() : ++ownInputCount_;
  if (events.key) events.key->time = time;
  if (events.mouse) events.mouse->time = time;
  Dispatch(events);
  return false;
}

}  // namespace tw::qt
