#include "x11_program.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tw::e2e {
namespace {

Display* D(void* d) { return static_cast<Display*>(d); }

bool OwnedBy(Display* d, ::Window w, Atom pidAtom, long pid) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  const bool owned = XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &left,
                                        &data) == Success &&
                     data != nullptr && items == 1 && *reinterpret_cast<long*>(data) == pid;
  if (data) XFree(data);
  XWindowAttributes a{};
  return owned && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

}  // namespace

ProgramWindow::ProgramWindow() : display_(XOpenDisplay(nullptr)) {}

ProgramWindow::~ProgramWindow() {
  if (display_) XCloseDisplay(D(display_));
}

bool ProgramWindow::Find(long pid) {
  window_ = 0;
  if (!display_) return false;
  Display* d = D(display_);
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
  if (pidAtom == None) return false;  // no client has set it yet
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return false;
  for (unsigned i = 0; i < count && !window_; ++i)
    if (OwnedBy(d, children[i], pidAtom, pid)) window_ = children[i];
  if (children) XFree(children);
  return window_ != 0;
}

QPoint ProgramWindow::OnScreen(QPoint inWindow) const {
  if (!window_) return {};
  Display* d = D(display_);
  int x = 0, y = 0;
  ::Window child = 0;
  XTranslateCoordinates(d, window_, DefaultRootWindow(d), inWindow.x(), inWindow.y(), &x, &y, &child);
  return {x, y};
}

QImage ProgramWindow::Grab() const {
  if (!window_) return {};
  Display* d = D(display_);
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, window_, &a)) return {};
  XImage* x = XGetImage(d, window_, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!x) return {};
  QImage image(a.width, a.height, QImage::Format_RGB32);
  for (int row = 0; row < a.height; ++row)
    for (int col = 0; col < a.width; ++col) image.setPixel(col, row, QRgb(XGetPixel(x, col, row)) | 0xFF000000u);
  XDestroyImage(x);
  return image;
}

}  // namespace tw::e2e
