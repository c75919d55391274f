// X11 and Wayland: X Record watches the desktop beside Qt's X11 platform,
// and key events carry X keysyms.
#include <QGuiApplication>
#include <QKeyEvent>
#include <cstdlib>
#include <cstring>

#include "qtview/desktop_capture.h"
#include "qtview/desktop_rows.h"
#include "qtview/keysym_map.h"

namespace tw::qt {
namespace {

constexpr unsigned kNumLockMask = 1u << 4;  // Mod2Mask, and the same bit of XKB's modifier mask

constexpr CaptureRow kCaptures[] = {
    {"xcb", MakeXRecordCapture},
};

}  // namespace

std::span<const CaptureRow> Captures() { return kCaptures; }

bool InWaylandSession() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* session = std::getenv("XDG_SESSION_TYPE");
  return (wayland && *wayland) || (session && std::strcmp(session, "wayland") == 0);
}

// Qt's own key events get their keysyms from the keymap the platform uses.
std::unique_ptr<KeyLevelTable> LevelsFor(const QString& platform) {
  if (platform == QLatin1String("xcb")) {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) return X11KeyLevels(x11->display());
  }
  if (platform.startsWith(QLatin1String("wayland"))) return WaylandKeyLevels();
  return nullptr;
}

std::uint32_t VirtualKeyOfQtKey(const QKeyEvent& k, KeyLevelTable* levels) {
  // Qt's native key is the keysym with Shift already applied ("exclam"),
  // which names no key: the key code's own levels do.
  const unsigned long keysym = k.nativeVirtualKey();
  KeyLevels l = levels ? levels->Of(k.nativeScanCode()) : KeyLevels{};
  // A keymap that no longer fits the key (the compositor switched to a
  // virtual keyboard's, or another layout) is not asked about it.
  if (l.sym0 != keysym && l.sym1 != keysym) l = {keysym, keysym};
  return VirtualKeyOf(l.sym0, l.sym1, (k.nativeModifiers() & kNumLockMask) != 0);
}

}  // namespace tw::qt
