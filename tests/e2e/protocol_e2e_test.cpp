#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "e2e_fixture.h"

using tw::e2e::SimModule;
using tw::e2e::ScratchDir;
using tw::e2e::Window;

namespace {

struct ModelCase {
  const char* model;
  const char* chunk;  // "" or a chunk size for the simulator's answers
  // The module's starting settings, unlike the model's factory settings.
  std::string state;
  // Edit control -> simulator key: what read-all must have filled.
  std::map<std::string, std::string> read;
  const char* gap = "";  // "" or the time between chunks, in ms
};

const std::string kClassic =
    "class=2A04\niac=9E8B3F\ncmode=0\nbind=1111:22:333333\ninqm=1,5,48\nuart=19200,1,2\n";
const std::string kUuids = "lesadvuuid=AB01\nlesseruuid=AB02\nlesruuid=AB03\nleswuuid=AB04\n"
                           "lemscanuuid=CD01\nlemseruuid=CD02\nlemruuid=CD03\nlemwuuid=CD04\n";

const std::map<std::string, std::string> kCore = {{"EditDeviceName", "name"},
                                                  {"EditBluetoothAddress", "addr"},
                                                  {"EditApplicationVersion", "version"},
                                                  {"EditPinCode", "pin"}};
const std::map<std::string, std::string> kClassicEdits = {
    {"EditClassOfDevice", "class"}, {"EditInquiryCode", "iac"}, {"EditInquiryAccessMode", "inqm"},
    {"EditWorkState", "state"}};
const std::map<std::string, std::string> kUuidEdits = {
    {"EditBleSlaveAdvUUID", "lesadvuuid"},   {"EditBleSlaveServiceUUID", "lesseruuid"},
    {"EditBleSlaveDataNotifyUUID", "lesruuid"}, {"EditBleSlaveDataWriteUUID", "leswuuid"},
    {"EditBleMasterScanUUID", "lemscanuuid"}, {"EditBleMasterServiceUUID", "lemseruuid"},
    {"EditBleMasterDataNotifyUUID", "lemruuid"}, {"EditBleMasterDataWriteUUID", "lemwuuid"}};

std::map<std::string, std::string> Join(std::initializer_list<std::map<std::string, std::string>> parts) {
  std::map<std::string, std::string> all;
  for (const auto& p : parts) all.insert(p.begin(), p.end());
  return all;
}

std::vector<ModelCase> Cases() {
  return {
      {"QM-31D", "3", "name=Probe31D\npin=2468\nrole=3\nled=0\n" + kClassic + kUuids,
       Join({kCore, kClassicEdits, kUuidEdits})},
      {"QM-32D", "3", "name=Probe32D\npin=2468\nrole=E\nled=0\nbaud=6\n" + kUuids,
       Join({kCore, kUuidEdits, {{"EditUartBaudrate", "baud"}}})},
      // Answers in pieces 30 ms apart, most of them past the 110 ms mark.
      {"QM-32D", "3", "name=Slow32D\npin=1357\nrole=E\nled=0\nbaud=6\n" + kUuids,
       Join({kCore, kUuidEdits, {{"EditUartBaudrate", "baud"}}}), "30"},
      {"QM-31", "", "name=Probe31\npin=2468\nrole=1\nled=0\n" + kClassic, Join({kCore, kClassicEdits})},
      {"RZT-70", "", "name=ProbeRZT\npin=2468\nrole=B\nled=0\n" + kClassic + kUuids,
       Join({kCore, kClassicEdits, kUuidEdits})},
      {"VX-15", "", "name=ProbeVX15\npin=2468\nrole=8\nled=0\n" + kClassic + "mbind3=4444:55:666666\n",
       Join({kCore, kClassicEdits, {{"EditMBindAddress3", "mbind3"}}})},
      {"VX-60", "", "name=ProbeVX60\npin=2468\nrole=7\nled=0\n" + kClassic + kUuids,
       Join({kCore, kClassicEdits, kUuidEdits})},
  };
}

void ReadAll(Window& w) {
  w.Click("ButtonReadAllInfo");
  ASSERT_FALSE(w.Widget("ButtonOpenPort")->isEnabled()) << "locked while it runs";
  ASSERT_TRUE(w.WaitFor([&] { return w.form.ReadStep == 0xFFFF; }, 60));
  EXPECT_TRUE(w.Widget("ButtonOpenPort")->isEnabled());
}

void WriteAll(Window& w) {
  w.Click("ButtonWriteAllInfo");
  ASSERT_TRUE(w.WaitFor([&] { return w.form.WriteStep == 0xFFFF; }, 60));
  // The module restarts after its reset; a person waits a moment too.
  w.Settle(400);
}

TEST(Protocol, ReadEditWriteReadRoundTripForEveryModel) {
  for (const ModelCase& c : Cases()) {
    SCOPED_TRACE(c.model);
    const ScratchDir scratch;
    const std::string& dir = scratch.path;
    std::vector<std::string> options;
    if (c.chunk[0]) options = {"--chunk", c.chunk};
    if (c.gap[0]) options.insert(options.end(), {"--gap", c.gap});
    SimModule sim(c.model, options, c.state);
    {
      Window w(dir + "/settings");
      w.Pick("ComboBoxModelNo", c.model);
      w.Pick("ComboBoxUartPort", QString::fromStdString(sim.Port()));
      w.Click("ButtonOpenPort");
      ASSERT_TRUE(w.form.PortOpen());

      ReadAll(w);
      auto state = sim.State();
      for (const auto& [edit, key] : c.read) {
        EXPECT_EQ(w.Text(edit.c_str()).toStdString(), state.at(key)) << edit;
      }
      EXPECT_FALSE(w.Checked("CheckBoxLedEnable"));
      const bool bare = std::string(c.model).rfind("QM-32", 0) == 0;
      // Each received answer is in the log, blue; each command red.
      EXPECT_TRUE(w.LogHasLine("+NAME:" + QString::fromStdString(state.at("name")), qRgb(0, 0, 255)));
      EXPECT_TRUE(w.LogHasLine("AT+NAME?", qRgb(255, 0, 0)));

      w.Type("EditDeviceName", "Edited");
      w.Type("EditPinCode", "97531");
      w.Click("CheckBoxLedEnable");
      if (!bare) w.Type("EditBindAddress", "7777:88:999999");
      if (c.read.count("EditBleMasterScanUUID")) w.Type("EditBleMasterScanUUID", "FFF0");
      WriteAll(w);
      state = sim.State();
      EXPECT_EQ(state.at("name"), "Edited");
      EXPECT_EQ(state.at("pin"), "97531");
      EXPECT_EQ(state.at("led"), "1");
      if (!bare) {
        EXPECT_EQ(state.at("bind"), "7777:88:999999");
      }
      if (c.read.count("EditBleMasterScanUUID")) {
        EXPECT_EQ(state.at("lemscanuuid"), "FFF0");
      }

      // Read back: the form shows the module's new state.
      w.Type("EditDeviceName", "");
      ReadAll(w);
      EXPECT_EQ(w.Text("EditDeviceName"), "Edited");
      EXPECT_EQ(w.Text("EditPinCode"), "97531");
      EXPECT_TRUE(w.Checked("CheckBoxLedEnable"));
      EXPECT_TRUE(w.errors.empty());
      EXPECT_TRUE(w.messages.empty());
    }
  }
}

TEST(Protocol, Qm32WritesSixSettingsWithoutReadAll) {
  const ScratchDir scratch;
  const std::string& dir = scratch.path;
  SimModule sim("QM-32");
  {
    Window w(dir + "/settings");
    w.Pick("ComboBoxModelNo", "QM-32");
    w.Pick("ComboBoxUartPort", QString::fromStdString(sim.Port()));
    w.Click("ButtonOpenPort");
    EXPECT_FALSE(w.Widget("ButtonReadAllInfo")->isEnabled());
    w.Type("EditDeviceName", "Quiet32");
    w.Type("EditUartParityBit", "E");
    w.Click("RadioButtonSppMaster");
    WriteAll(w);
    auto state = sim.State();
    EXPECT_EQ(state.at("name"), "Quiet32");
    EXPECT_EQ(state.at("parity"), "E");
    EXPECT_EQ(state.at("role"), "M");
    EXPECT_EQ(state.at("baud"), "4");
    EXPECT_FALSE(w.Widget("ButtonReadAllInfo")->isEnabled());
    EXPECT_TRUE(w.Widget("ButtonWriteAllInfo")->isEnabled());
  }
}

}  // namespace
