#include "qtview/gui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace tw::qt {

void RunOnGuiThread(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !fn) return;
  // Posted events to one receiver keep their order, so the calls run FIFO.
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

}  // namespace tw::qt
