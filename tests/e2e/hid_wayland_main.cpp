// The Wayland session's test program: sway_session.sh has set up the session
// and chosen Qt's platform. Its runtime directory is the session's, private
// to the run, so the simulators' ports stay there too.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (!getenv("WAYLAND_DISPLAY") || !getenv("XDG_RUNTIME_DIR")) {
    fprintf(stderr, "no Wayland session: run this through tests/e2e/sway_session.sh\n");
    return 2;
  }
  int rc = 0;
  {
    QApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
  }
  return rc;
}
