// HID end to end: input made with the XTEST extension as if a person typed
// and moved the mouse, and a second X client standing in for another
// program's window. Xlib stays in the .cpp: its macros clash with Qt's.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tw::e2e {

// Keyboard and pointer input injected into the server, on a connection of
// its own. Keys are named by X keysym names ("a", "Shift_L", "Escape").
class FakeInput {
 public:
  FakeInput();
  ~FakeInput();
  FakeInput(const FakeInput&) = delete;
  FakeInput& operator=(const FakeInput&) = delete;
  bool Ok() const { return display_ != nullptr; }
  void Key(const char* keysym, bool down);
  void Tap(const char* keysym);
  void MoveTo(int x, int y);
  void Button(unsigned button, bool down);
  // Gives the keyboard to `window` (no window manager does it here).
  void Focus(unsigned long window);

 private:
  void* display_;
};

// Another program's window: it must keep receiving its keys while Tarnwick
// watches them.
class OtherWindow {
 public:
  OtherWindow();
  ~OtherWindow();
  OtherWindow(const OtherWindow&) = delete;
  OtherWindow& operator=(const OtherWindow&) = delete;
  unsigned long Id() const { return window_; }
  // The key presses (true) and releases (false) it received, by keysym name.
  std::vector<std::pair<bool, std::string>> TakeKeys();

 private:
  void* display_;
  unsigned long window_ = 0;
};

}  // namespace tw::e2e
