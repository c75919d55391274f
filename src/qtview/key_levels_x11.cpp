// Xlib apart from Qt: its macros clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "qtview/key_levels.h"

namespace tw::qt {
namespace {

class X11Levels : public KeyLevelTable {
 public:
  explicit X11Levels(Display* d) : display_(d) {}
  KeyLevels Of(std::uint32_t keycode) override {
    if (display_ == nullptr || keycode > 255) return {};
    const auto kc = static_cast<KeyCode>(keycode);
    return {XkbKeycodeToKeysym(display_, kc, 0, 0), XkbKeycodeToKeysym(display_, kc, 0, 1)};
  }

 private:
  Display* display_;
};

}  // namespace

std::unique_ptr<KeyLevelTable> X11KeyLevels(void* display) {
  return std::make_unique<X11Levels>(static_cast<Display*>(display));
}

}  // namespace tw::qt
