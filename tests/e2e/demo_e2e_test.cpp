// What scripts/demo.sh relies on: a lone simulator's port is chosen at the
// first start, and a model written into the scratch settings is restored.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "e2e_fixture.h"

using tw::e2e::ScratchDir;
using tw::e2e::SimModule;
using tw::e2e::Window;

namespace {

void SetSetting(const std::string& path, const std::string& name, const std::string& value) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  std::ofstream(path) << std::regex_replace(text.str(), std::regex("(^|\n)" + name + "=[^\n]*"), "$1" + name + "=" + value);
}

TEST(Demo, ALoneSimulatorsPortIsChosenAndTheModelRestored) {
  const ScratchDir scratch;
  const std::string settings = scratch.path + "/settings";
  SimModule sim("VX-60");
  {
    Window first(settings);  // the demo's first, unseen start writes every setting
    EXPECT_EQ(first.Text("ComboBoxUartPort").toStdString(), sim.Port());
  }
  SetSetting(settings, "ComboBoxModelNo", "i:6");

  Window w(settings);
  EXPECT_EQ(w.Text("ComboBoxUartPort").toStdString(), sim.Port());
  EXPECT_EQ(w.Text("ComboBoxModelNo"), "VX-60");
  w.Click("ButtonOpenPort");
  ASSERT_TRUE(w.form.PortOpen());
  w.Click("ButtonReadAllInfo");
  EXPECT_TRUE(w.WaitFor([&] { return w.Text("EditDeviceName") == "VX-60"; })) << w.LogShown().toStdString();
}

}  // namespace
