// Ctrl+C in a terminal, or a session ending, closes the window the way its
// close button does, so the port is closed and the settings kept.
#pragma once

#include <memory>

class QWidget;

namespace tw::qt {

// Until the result goes, a request to quit closes `window` on the GUI
// thread. Null when the system gave no way to hear one.
std::shared_ptr<void> CloseOnQuitRequest(QWidget& window);

}  // namespace tw::qt
