// Windows: the low-level hooks watch the desktop beside Qt's "windows"
// platform, and key events carry the virtual-key code itself.
#include <QKeyEvent>

#include "qtview/desktop_capture.h"
#include "qtview/desktop_rows.h"

namespace tw::qt {
namespace {

constexpr CaptureRow kCaptures[] = {
    {"windows", MakeHookCapture},
};

}  // namespace

std::span<const CaptureRow> Captures() { return kCaptures; }

bool InWaylandSession() { return false; }

std::unique_ptr<KeyLevelTable> LevelsFor(const QString&) { return nullptr; }

std::uint32_t VirtualKeyOfQtKey(const QKeyEvent& k, KeyLevelTable*) { return k.nativeVirtualKey(); }

}  // namespace tw::qt
