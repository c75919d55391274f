// The main of test programs that start simulators or open ports: each runs
// in a runtime directory of its own.
#include <gtest/gtest.h>

#include "private_runtime.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  tw::test::PrivateRuntimeDir runtime;
  return RUN_ALL_TESTS();
}
