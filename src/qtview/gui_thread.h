#pragma once

#include <functional>

namespace tw::qt {

// Queues fn to run on the GUI thread, after everything queued before it (from
// any thread). Needs a QCoreApplication; without one the call is dropped.
void RunOnGuiThread(std::function<void()> fn);

}  // namespace tw::qt
