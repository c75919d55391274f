// The ports of a window that simulates a module: its own first, the
// system's still there and still the system's.
#include "app/simulated_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw::app {
namespace {

Environment Wired() {
  return Environment{
      .listPorts = [] { return std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyS4"}; },
      .describePort = [](const std::string& path) { return "wired " + path; },
      .identifyPort = [](const std::string& path) { return platform::DeviceIdentity{.device = "usb:" + path}; },
  };
}

TEST(SimulatedModule, ItsPortComesFirstAndTheWiredPortsStayAsTheyAre) {
  const std::optional<Environment> env = WithSimulatedModule(Wired(), "VX-60");
  ASSERT_TRUE(env);
  EXPECT_EQ(env->listPorts(), (std::vector<std::string>{"Simulated VX-60", "/dev/ttyUSB0", "/dev/ttyS4"}));
  EXPECT_EQ(env->describePort("Simulated VX-60"), "simulated VX-60, in this program");
  EXPECT_EQ(env->describePort("/dev/ttyS4"), "wired /dev/ttyS4");
  // Nothing to await once gone, as for a port with no device behind it.
  EXPECT_EQ(env->identifyPort("Simulated VX-60").device, "");
  EXPECT_EQ(env->identifyPort("/dev/ttyUSB0").device, "usb:/dev/ttyUSB0");
  EXPECT_FALSE(env->makePort()->Open("Simulated QM-31D")) << "another model's port opened";
}

TEST(SimulatedModule, OnlyTheSimulatorsModelsByTheirExactNames) {
  EXPECT_EQ(SimulatedModels(), (std::vector<std::string>{"QM-31D", "QM-32D", "QM-31", "QM-32", "RZT-70", "VX-15",
                                                         "VX-60"}));
  for (const char* model : {"", "qm-31d", "QM-31D ", "QM-33", "Simulated QM-31D"})
    EXPECT_FALSE(WithSimulatedModule(Wired(), model)) << '"' << model << '"';
}

}  // namespace
}  // namespace tw::app
