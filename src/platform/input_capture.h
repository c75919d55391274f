// Watches every key and pointer event of an X display through the RECORD extension, the way a low-level keyboard
// and mouse hook does on Windows: events are copied, never grabbed, so every window keeps receiving its input.
//
// Include this before any X11 header: Xlib defines KeyPress, ButtonPress and the others as macros, which would turn
// the enumerators below into numbers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tw::platform {

struct InputEvent {
  enum class Type { KeyPress, KeyRelease, ButtonPress, ButtonRelease, Motion };
  Type type;
  unsigned detail = 0;        // keycode (keys) or X button number 1..9 (buttons); 0 for motion
  int rootX = 0, rootY = 0;   // pointer position on the root window
  unsigned state = 0;         // modifier and button state before the event (ShiftMask, Mod2Mask = NumLock, ...)
  unsigned long keysym0 = 0;  // keys: level-0 keysym of the keycode in group 0
  unsigned long keysym1 = 0;  // keys: level-1 keysym of the keycode in group 0
  std::uint32_t time = 0;     // the server's time stamp, in milliseconds
};

class InputCapture {
 public:
  // Called on the capture thread, in event order. It must not throw and must not call Stop.
  using Sink = std::function<void(const InputEvent&)>;

  InputCapture();
  ~InputCapture();
  InputCapture(const InputCapture&) = delete;
  InputCapture& operator=(const InputCapture&) = delete;

  // Starts recording on the display named by `display` (nullptr: $DISPLAY). On failure returns false, sets *why
  // (when given) to a short reason and leaves nothing running. Fails while already running.
  bool Start(Sink sink, std::string* why, const char* display = nullptr);
  // Idempotent. When it returns, the thread has ended and the sink will not be called again.
  void Stop();
  // False once stopped, and also when the X server went away under a running capture.
  bool Running() const;
  // The server's clock now, after a round trip: every event the server had
  // handled before the call carries no later time stamp. 0 while not running.
  // Not on the sink's thread.
  std::uint32_t ServerTime();
  // Events handed to the sink since this object was made, over all its starts.
  std::uint64_t EventCount() const;

 private:
  struct Session;  // the X connections and the thread's state, kept here so that Xlib stays out of this header

  std::unique_ptr<Session> session_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<std::uint64_t> count_{0};
};

}  // namespace tw::platform
