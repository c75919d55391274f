// Checks the hand-written US keyboard against a live X server's keymap, so a wrong keysym in that list (and with it
// a key the keysym table misses) shows up. Needs DISPLAY on a server with the evdev rules and the "us" layout, as
// Xvfb starts by default; elsewhere it skips, unless TW_X11_KEYMAP_REQUIRED is set, as the xvfb-run test does.

// gtest first: X.h defines None, which gtest uses as a name.
#include <gtest/gtest.h>

#include "us_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace tw::hid {
namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// _XKB_RULES_NAMES holds rules, model, layout, variant and options, each ending in a NUL.
std::vector<std::string> RulesNames(Display* d) {
  const Atom prop = XInternAtom(d, "_XKB_RULES_NAMES", True);
  if (prop == None) return {};
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, DefaultRootWindow(d), prop, 0, 1024, False, XA_STRING, &type, &format, &count, &after,
                         &data) != Success) {
    return {};
  }
  std::vector<std::string> names;
  if (data != nullptr && format == 8) {
    const char* p = reinterpret_cast<const char*>(data);
    for (unsigned long i = 0; i < count; i += names.back().size() + 1) names.emplace_back(p + i);
  }
  XFree(data);
  return names;
}

class LiveKeymap : public testing::Test {
 protected:
  void SetUp() override {
    const bool required = std::getenv("TW_X11_KEYMAP_REQUIRED") != nullptr;
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
      if (required) FAIL() << "DISPLAY is not set";
      GTEST_SKIP() << "no DISPLAY";
    }
    display_.reset(XOpenDisplay(nullptr));
    if (!display_) {
      if (required) FAIL() << "cannot open " << name;
      GTEST_SKIP() << "cannot open " << name;
    }
    const std::vector<std::string> names = RulesNames(display_.get());
    if (names.size() < 3 || names[0] != "evdev" || names[2] != "us") {
      const std::string what = names.size() < 3 ? std::string("unknown") : names[0] + " / " + names[2];
      if (required) FAIL() << "keymap is " << what << ", not evdev / us";
      GTEST_SKIP() << "keymap is " << what << ", not evdev / us";
    }
  }

  void ExpectKey(int keycode, const char* name, unsigned long sym0, unsigned long sym1) {
    const auto code = static_cast<KeyCode>(keycode);
    EXPECT_EQ(XkbKeycodeToKeysym(display_.get(), code, 0, 0), sym0) << name << " level 0";
    EXPECT_EQ(XkbKeycodeToKeysym(display_.get(), code, 0, 1), sym1) << name << " level 1";
  }

  DisplayPtr display_;
};

TEST_F(LiveKeymap, UsKeyboardListMatchesTheServer) {
  for (const us::Key& key : us::kKeys) ExpectKey(key.keycode, key.name, key.sym0, key.sym1);
  for (const us::KeypadKey& key : us::kKeypad) ExpectKey(key.keycode, key.name, key.sym0, key.sym1);
}

}  // namespace
}  // namespace tw::hid
