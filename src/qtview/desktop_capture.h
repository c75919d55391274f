// The seam between the form's input hooks and whatever can watch the whole
// desktop's input beside the platform Qt runs on. X Record is the one for
// Qt's X11 platform, the low-level hooks the one for its "windows" platform.
// A Wayland desktop would need its input-capture portal
// and libei, which Debian 12 does not have: that would be one more row for
// Qt's "wayland" platform, handing over the same events.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "ui/input_hooks.h"

namespace tw::qt {

// What one input event means to the hook procedures.
struct HookEvents {
  std::optional<ui::KeyHookEvent> key;
  std::optional<ui::MouseHookEvent> mouse;
};

class DesktopCapture {
 public:
  // Called on the capture's own thread, in the order the events happened;
  // it must not throw.
  using Sink = std::function<void(const HookEvents&)>;

  virtual ~DesktopCapture() = default;
  // On failure says why and leaves nothing running.
  virtual bool Start(Sink sink, std::string* why) = 0;
  // When it returns, the sink is not called again.
  virtual void Stop() = 0;
  // What it sees while running. Where that leaves out the program's own
  // windows, the hooks add those from Qt's events.
  virtual ui::HookReach Reach() const = 0;
  virtual bool SeesOwnWindows() const = 0;
  // The clock its events carry (ui::InputHooks::Now); GUI thread.
  virtual std::uint32_t Now() = 0;
  // Events handed to the sink so far (benchmarks).
  virtual std::uint64_t EventCount() const = 0;
};

struct CaptureRow {
  const char* platform;  // QGuiApplication::platformName()
  // `display`: the X display to watch where it matters; nullptr is $DISPLAY.
  std::unique_ptr<DesktopCapture> (*make)(const char* display);
};
// The first row for the platform Qt runs on is used; none: the program's own
// windows only.
std::span<const CaptureRow> Captures();

std::unique_ptr<DesktopCapture> MakeXRecordCapture(const char* display);
// Windows' low-level keyboard and mouse hooks; `display` means nothing there.
std::unique_ptr<DesktopCapture> MakeHookCapture(const char* display);

// True in a Wayland session, whatever platform Qt itself runs on.
bool InWaylandSession();

}  // namespace tw::qt
