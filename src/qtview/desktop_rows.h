// What the desktop hooks take from the platform Qt runs on: which capture
// watches the desktop (Captures, in desktop_capture.h), which keymap names
// the keys of Qt's own key events, and how such an event becomes a
// virtual-key code. One file per system.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "qtview/key_levels.h"

class QKeyEvent;

namespace tw::qt {

// The keymap of the platform, for Qt's own key events; none: the platform
// reports virtual keys itself, or nothing can be asked.
std::unique_ptr<KeyLevelTable> LevelsFor(const QString& platform);

// The key's virtual-key code; 0 for a key without one.
std::uint32_t VirtualKeyOfQtKey(const QKeyEvent& k, KeyLevelTable* levels);

}  // namespace tw::qt
