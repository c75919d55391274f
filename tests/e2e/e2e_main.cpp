#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <string>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Simulated modules publish their ports in the runtime directory; each run
  // gets its own, so the port list sees only this run's modules.
  char runtime[] = "/tmp/tarnwick-e2e-XXXXXX";
  if (!mkdtemp(runtime)) return 2;
  setenv("XDG_RUNTIME_DIR", runtime, 1);
  QApplication app(argc, argv);
  int rc = RUN_ALL_TESTS();
  std::string cleanup = std::string("rm -rf ") + runtime;
  (void)!system(cleanup.c_str());
  return rc;
}
