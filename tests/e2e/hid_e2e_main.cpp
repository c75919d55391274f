// HID end to end runs on an X server of its own, through Qt's X11 platform,
// so that real X input reaches both the capture and the window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

#include "private_runtime.h"
#include "xvfb.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  tw::test::PrivateRuntimeDir runtime;
  if (!tw::test::Xvfb::Available()) {
    fprintf(stderr, "Xvfb is not installed (scripts/deps.sh installs it)\n");
    return 2;
  }
  tw::test::Xvfb server;
  if (server.Name().empty()) {
    fprintf(stderr, "Xvfb did not start\n");
    return 2;
  }
  setenv("DISPLAY", server.Name().c_str(), 1);
  // An X11 session of its own, even when the tests are run from a Wayland desktop.
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XDG_SESSION_TYPE");
  qputenv("QT_QPA_PLATFORM", "xcb");
  int rc = 0;
  {
    QApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
  }
  return rc;
}
