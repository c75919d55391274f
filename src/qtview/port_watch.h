// The platform's watch on serial devices, in Qt's event loop.
#pragma once

#include <functional>
#include <memory>

namespace tw::qt {

// `changed` runs on the GUI thread whenever ports may have come or gone; the
// watch lasts as long as the handle.
std::shared_ptr<void> WatchPorts(std::function<void()> changed);

}  // namespace tw::qt
