// The other program of the hooks benchmark: a window of its own that has the
// focus and receives the whole flood.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {
constexpr const char* kKeyNames[] = {"a", "s", "d", "f", "j", "k", "l", "space"};

int FloodWindow(int kMoves, int kKeys) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 800, 600, 300, 300, 0, 0, 0xFFFFFF);
  XSelectInput(d, w, KeyPressMask | KeyReleaseMask | PointerMotionMask);
  XMapWindow(d, w);
  XSync(d, False);
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  for (int i = 0; i < kMoves; ++i) {
    XTestFakeMotionEvent(d, DefaultScreen(d), 850 + i % 200, 650 + (i / 200) % 200, CurrentTime);
    if (i % 50 == 0) XSync(d, False);
  }
  for (int i = 0; i < kKeys; ++i) {
    const KeyCode k = XKeysymToKeycode(d, XStringToKeysym(kKeyNames[i % 8]));
    XTestFakeKeyEvent(d, k, True, CurrentTime);
    XTestFakeKeyEvent(d, k, False, CurrentTime);
    if (i % 25 == 0) XSync(d, False);
  }
  XSync(d, False);
  // Drain what the window received, as a real program would.
  while (XPending(d) > 0) {
    XEvent e;
    XNextEvent(d, &e);
  }
  XCloseDisplay(d);
  return 0;
}

}  // namespace

int Flood(int moves, int keys) { return FloodWindow(moves, keys); }
