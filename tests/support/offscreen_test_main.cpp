// The main of the widget and end-to-end tests: Qt offscreen, in a runtime
// directory of the run's own. Simulated modules publish their ports there,
// so the port list sees only this run's modules; scratch directories go
// there too and leave with it; and Qt makes none in /tmp.
#include <gtest/gtest.h>

#include <QApplication>

#include "private_runtime.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (at build time) needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  tw::test::PrivateRuntimeDir runtime;
  int rc = 0;
  {
    QApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
  }
  return rc;
}
