// Saving a module's settings to a readable file and loading them back.
#include "sim/state_file.h"

#include <filesystem>
#include <string>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "files.h"
#include "sim/module.h"
#include "temp_dir.h"

namespace tw::sim {
namespace {

class SimStateFile : public testing::Test {
 protected:
  std::string ReadFile() const { return test::ReadWhole(path_); }
  test::TempDir dir_;
  std::string path_ = dir_.Path() + "/module.state";
};

TEST_F(SimStateFile, ValuesSurviveSaveAndLoadByteForByte) {
  const ModelDef& model = *FindModel("VX-60");
  Values saved = FactoryValues(model);
  saved["name"] = "\xC0\xB6\xD1\xC0 a=b\\c";  // GBK, an equals sign and a backslash
  saved["hidkey2"] = "line\r\nbreak\\n";
  saved["hidkey3"] = "";
  std::string error;
  ASSERT_TRUE(SaveState(path_, saved, model.name, error)) << error;

  Values loaded = FactoryValues(model);
  std::vector<std::string> warnings;
  ASSERT_TRUE(LoadState(path_, loaded, warnings, error)) << error;
  EXPECT_EQ(loaded, saved);
  EXPECT_TRUE(warnings.empty());
  // One readable line per setting, escapes kept on their line.
  std::string text = ReadFile();
  EXPECT_NE(text.find("\nhidkey2=line\\r\\nbreak\\\\n\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\npin=0386\n"), std::string::npos) << text;
}

TEST_F(SimStateFile, SettingsChangedOverTheWireComeBackInANewModule) {
  const ModelDef& model = *FindModel("VX-15");
  Module first(model, FactoryValues(model));
  ASSERT_EQ(first.Receive("AT+NAME=Lab\r\nAT+MBIND4=0001,02,030405\r\n", Millis{0}),
            "OK\r\nOK\r\n");
  std::string error;
  ASSERT_TRUE(SaveState(path_, first.values(), model.name, error)) << error;

  Values values = FactoryValues(model);
  std::vector<std::string> warnings;
  ASSERT_TRUE(LoadState(path_, values, warnings, error)) << error;
  Module second(model, values);
  EXPECT_EQ(second.Receive("AT+NAME?\r\nAT+MBIND4?\r\n", Millis{0}),
            "+NAME:Lab\r\nOK\r\n+MBIND4:0001:02:030405\r\nOK\r\n");
}

TEST_F(SimStateFile, MissingFileLoadsNothingWithoutError) {
  const ModelDef& model = *FindModel("QM-31D");
  Values values = FactoryValues(model);
  std::vector<std::string> warnings;
  std::string error;
  EXPECT_TRUE(LoadState(path_, values, warnings, error));
  EXPECT_EQ(values, FactoryValues(model));
}

TEST(SimStateText, TakesKnownKeysAndWarnsAboutTheRest) {
  Values values = FactoryValues(*FindModel("QM-32"));
  std::vector<std::string> warnings;
  ParseState("# comment\r\n\r\nname=Edited\r\nlesadvuuid=FFE0\nno equals sign\npin=9999",
             values, warnings);
  EXPECT_EQ(values.at("name"), "Edited");  // a CR LF file reads like an LF one
  EXPECT_EQ(values.at("pin"), "9999");     // the last line needs no line end
  EXPECT_EQ(values.count("lesadvuuid"), 0u) << "QM-32 has no UUIDs";
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("line 4"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("line 5"), std::string::npos) << warnings[1];
}

}  // namespace
}  // namespace tw::sim
