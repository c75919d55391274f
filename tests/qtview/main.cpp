#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "private_runtime.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (at build time) needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt makes a runtime directory in /tmp when none is set.
  tw::test::PrivateRuntimeDir runtime;
  if (!runtime.Ok()) return 2;
  int rc = 0;
  {
    QApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
  }
  return rc;
}
