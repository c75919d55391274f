#include "hid_e2e_kit.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace tw::e2e {
namespace {

Display* D(void* d) { return static_cast<Display*>(d); }

}  // namespace

FakeInput::FakeInput() : display_(XOpenDisplay(nullptr)) {}

FakeInput::~FakeInput() {
  if (display_) XCloseDisplay(D(display_));
}

void FakeInput::Key(const char* keysym, bool down) {
  Display* d = D(display_);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XStringToKeysym(keysym)), down ? True : False, CurrentTime);
  XSync(d, False);
}

void FakeInput::Tap(const char* keysym) {
  Key(keysym, true);
  Key(keysym, false);
}

void FakeInput::MoveTo(int x, int y) {
  Display* d = D(display_);
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
  XSync(d, False);
}

void FakeInput::Button(unsigned button, bool down) {
  Display* d = D(display_);
  XTestFakeButtonEvent(d, button, down ? True : False, CurrentTime);
  XSync(d, False);
}

void FakeInput::Focus(unsigned long window) {
  Display* d = D(display_);
  XSetInputFocus(d, window, RevertToParent, CurrentTime);
  XSync(d, False);
}

OtherWindow::OtherWindow() : display_(XOpenDisplay(nullptr)) {
  Display* d = D(display_);
  if (!d) return;
  window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 900, 700, 200, 150, 0, 0, 0xFFFFFF);
  XSelectInput(d, window_, KeyPressMask | KeyReleaseMask);
  XMapWindow(d, window_);
  XSync(d, False);
}

OtherWindow::~OtherWindow() {
  if (display_) XCloseDisplay(D(display_));
}

std::vector<std::pair<bool, std::string>> OtherWindow::TakeKeys() {
  Display* d = D(display_);
  std::vector<std::pair<bool, std::string>> keys;
  XSync(d, False);
  while (XPending(d) > 0) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != KeyPress && e.type != KeyRelease) continue;
    const char* name = XKeysymToString(XLookupKeysym(&e.xkey, 0));
    keys.emplace_back(e.type == KeyPress, name ? name : "?");
  }
  return keys;
}

}  // namespace tw::e2e
