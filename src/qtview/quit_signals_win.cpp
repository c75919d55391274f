// Ctrl+C, Ctrl+Break and the console closing, for a window started from a
// console. The system calls the handler on a thread of its own; the window
// is closed on the GUI thread.
#include <windows.h>

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include "qtview/quit_signals.h"

namespace tw::qt {
namespace {

QPointer<QWidget> g_window;

BOOL WINAPI OnConsoleEvent(DWORD) {
  if (QWidget* w = g_window.data()) QMetaObject::invokeMethod(w, "close", Qt::QueuedConnection);
  return TRUE;
}

}  // namespace

std::shared_ptr<void> CloseOnQuitRequest(QWidget& window) {
  g_window = &window;
  if (!::SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) return nullptr;
  return std::shared_ptr<void>(nullptr, [](void*) {
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    g_window = nullptr;
  });
}

}  // namespace tw::qt
