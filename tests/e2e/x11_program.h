// A program's top-level window on the X server, seen from outside the
// program: found by its process, placed on the screen and read back as
// pixels. Xlib stays in the .cpp: its macros clash with Qt's and gtest's.
#pragma once

#include <QImage>
#include <QPoint>

namespace tw::e2e {

class ProgramWindow {
 public:
  ProgramWindow();
  ~ProgramWindow();
  ProgramWindow(const ProgramWindow&) = delete;
  ProgramWindow& operator=(const ProgramWindow&) = delete;

  // Looks for the mapped top-level window of process `pid` (its _NET_WM_PID).
  bool Find(long pid);
  // Where a point of the window is on the screen.
  QPoint OnScreen(QPoint inWindow) const;
  // The window's pixels as the server holds them; null before Find.
  QImage Grab() const;

 private:
  void* display_;
  unsigned long window_ = 0;
};

}  // namespace tw::e2e
