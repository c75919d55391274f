#include <gtest/gtest.h>

#include <QApplication>

#include "private_runtime.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Simulated modules publish their ports in the runtime directory, so the
  // port list sees only this run's modules; scratch directories go there
  // too and leave with it.
  tw::test::PrivateRuntimeDir runtime;
  if (!runtime.Ok()) return 2;
  int rc = 0;
  {
    QApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
  }
  return rc;
}
