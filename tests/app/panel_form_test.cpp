#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "pty_pair.h"

using tw::test::AppFixture;
using tw::test::kModulePort;
using tw::test::PtyPair;
using tw::test::Utf8;

namespace {

const char* const kModels[] = {"QM-31D", "QM-32D", "QM-31", "QM-32", "RZT-70", "VX-15", "VX-60"};

// The layout written out per control, one character per model in the
// selector's order: 1 on, 0 off, o on while open, c off while open, n never
// switched.
struct Expect {
  std::vector<std::string> controls;
  const char* cells;
};

std::vector<std::string> Numbered(const std::string& head, const std::string& tail, int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(head + std::to_string(i) + tail);
  return v;
}

std::vector<Expect> Layout() {
  std::vector<std::string> pio = Numbered("LabelHidKey", "", 7);
  for (auto& e : Numbered("EditHidKey", "Command", 7)) pio.push_back(e);
  pio.push_back("ButtonReadHidKeyCommand");
  pio.push_back("ButtonWriteHidKeyCommand");
  std::vector<std::string> multi = Numbered("LabelMBindAddress", "", 5);
  for (auto& e : Numbered("EditMBindAddress", "", 5)) multi.push_back(e);
  for (const char* n : {"MemoMultiSppSendData", "LabelMultiSppSendDataChannel", "ComboBoxMultiSppSendDataChannel",
                        "ButtonMultiSppSendData", "ButtonReadLinkInfo"}) {
    multi.push_back(n);
  }
  return {
      {{"GroupBoxBleSlave", "GroupBoxBleMaster", "LabelBleSlaveAdvUUID", "EditBleSlaveDataWriteUUID",
        "LabelBleMasterDataNotifyUUID", "EditBleMasterScanUUID"},
       "1100101"},
      {{"RadioButtonSppMaster"}, "1111111"},
      {{"RadioButtonSppSlave"}, "1011111"},
      {{"RadioButtonSppLoopback"}, "1010101"},
      {{"RadioButtonBleMaster"}, "1100101"},
      {{"RadioButtonBleSlave"}, "1000101"},
      {{"RadioButtonSppBleSlave"}, "1100101"},
      {{"RadioButtonSppBleBridge"}, "1000101"},
      {{"RadioButtonHidBridge"}, "0000101"},
      {{"RadioButtonSppMasterMulti", "RadioButtonSppSlaveMulti"}, "0000010"},
      {{"RadioButtonSppBleHidSlave", "RadioButtonHidSlave"}, "0000001"},
      {{"LabelClassOfDevice", "EditInquiryCode", "EditBindAddress", "EditWorkState", "LabelLastUsedDeviceAddress",
        "RadioButtonLinkModeLoopback", "EditUartStopBit", "LabelUartStopBit"},
       "1010111"},
      {{"EditLastUsedDeviceAddress"}, "1010101"},
      {{"CheckBoxLedEnable"}, "1111111"},
      {{"GroupBoxWorkRole", "Label3", "GroupBoxHid", "GroupBoxMultiSpp", "EditUartBaudrate"}, "nnnnnnn"},
      {{"ButtonReadAllInfo"}, "oooco" "oo"},
      {{"ButtonHidKeyboard", "MemoHidKeyboard", "ComboBoxMouseMultiple", "EditHidMouseY", "ButtonHidKeyboardTest"},
       "0000o0o"},
      {{"ButtonSendSppData"}, "0000c0o"},
      {pio, "0000001"},
      {multi, "0000010"},
  };
}

// Every control of the form set to one enabled state, so that a control the
// model change does not touch shows it.
void SetAll(tw::app::TForm1& f, bool enabled) {
  for (tw::ui::Control* c : f.All()) c->SetEnabled(enabled);
}

TEST(Layout, EachModelWithThePortClosedLeavesTheIfOpenCellsAlone) {
  for (int m = 0; m < 7; ++m) {
    for (bool before : {false, true}) {
      SCOPED_TRACE(std::string(kModels[m]) + (before ? " all on before" : " all off before"));
      AppFixture app;
      app.form.FormCreate();
      SetAll(app.form, before);
      app.form.ComboBoxModelNo->SetItemIndex(m);
      app.form.ComboBoxModelNoChange();
      for (const Expect& e : Layout()) {
        char cell = e.cells[m];
        bool expected = cell == '1' || ((cell == 'o' || cell == 'c' || cell == 'n') && before);
        for (const auto& name : e.controls) EXPECT_EQ(app.form.Find(name)->Enabled(), expected) << name;
      }
    }
  }
}

TEST(Layout, EachModelWithThePortOpenWhetherChosenBeforeOrAfterOpening) {
  for (int m = 0; m < 7; ++m) {
    for (bool chooseFirst : {true, false}) {
      SCOPED_TRACE(std::string(kModels[m]) + (chooseFirst ? " chosen, then opened" : " opened, then chosen"));
      AppFixture app;
      PtyPair pty{kModulePort};
      app.ports = {pty.path()};
      app.form.FormCreate();
      if (chooseFirst) app.form.ComboBoxModelNo->UserPick(m);
      app.form.ButtonOpenPort->UserClick();
      ASSERT_TRUE(app.form.PortOpen());
      if (!chooseFirst) app.form.ComboBoxModelNo->UserPick(m);
      for (const Expect& e : Layout()) {
        char cell = e.cells[m];
        bool expected = cell == '1' || cell == 'o' || cell == 'n';
        for (const auto& name : e.controls) {
          // Opening enables the Multi-SPP send button for every model.
          bool want = name == "ButtonMultiSppSendData" && chooseFirst ? true : expected;
          EXPECT_EQ(app.form.Find(name)->Enabled(), want) << name;
        }
      }
    }
  }
}

TEST(Layout, NoModelLeavesTheStartLayout) {
  AppFixture app;
  app.form.FormCreate();
  auto& f = app.form;
  EXPECT_FALSE(f.ButtonReadAllInfo->Enabled());
  EXPECT_FALSE(f.EditWorkState->Enabled());
  EXPECT_FALSE(f.RadioButtonSppMasterMulti->Enabled());
  EXPECT_FALSE(f.ButtonHidKeyboard->Enabled());
  EXPECT_FALSE(f.ButtonSendSppData->Enabled());
  EXPECT_TRUE(f.EditBleSlaveAdvUUID->Enabled());
  EXPECT_TRUE(f.ComboBoxMouseMultiple->Enabled());
  EXPECT_TRUE(f.EditHidKey1Command->Enabled());
  EXPECT_TRUE(f.ButtonReadLinkInfo->Enabled());
}

TEST(Layout, ModelChangeSetsTheDialectAndTheTimers) {
  AppFixture app;
  PtyPair pty{kModulePort};
  app.ports = {pty.path()};
  app.form.FormCreate();
  app.form.ButtonOpenPort->UserClick();
  app.form.TimerRead->SetInterval(5);
  app.form.ComboBoxModelNo->UserPick(1);  // QM-32D: bare
  EXPECT_EQ(app.form.Link->GetDialect(), tw::link::Dialect::Bare);
  EXPECT_EQ(app.form.TimerRead->Interval(), 1000);
  ASSERT_TRUE(pty.Send("OK9600"));
  ASSERT_TRUE(app.PumpUntil([&] { return !app.replies.empty(); }));
  EXPECT_EQ(app.replies.at(0), "OK9600");
  app.form.ComboBoxModelNo->UserPick(0);
  EXPECT_EQ(app.form.Link->GetDialect(), tw::link::Dialect::Crlf);
}

// The factory settings, per model.
struct Defaults {
  const char* name;
  const char* bind;
  const char* baud;
  const char* stop;
  const char* parity;
  const char* cls;
  const char* iac;
  const char* inqm;
  const char* role;  // "" for none
  const char* linkMode;
  bool uuids;  // FFE0/FFE1 filled, else emptied (VX-15: untouched)
};

TEST(Defaults, EachModelFillsItsFactorySettings) {
  const Defaults table[] = {
      {"QM-31D", "0000:00:000000", "9600", "0", "0", "1F00", "9E8B33", "2,1,30", "RadioButtonSppBleSlave",
       "RadioButtonLinkModeAnyDevice", true},
      {"QM-32D", "", "4", "", "N", "", "", "0", "RadioButtonSppBleSlave", "RadioButtonLinkModeAnyDevice", true},
      {"QM-31", "0000:00:000000", "9600", "0", "0", "1F00", "9E8B33", "2,1,30", "RadioButtonSppSlave",
       "RadioButtonLinkModeAnyDevice", false},
      {"QM-32", "0", "4", "", "N", "", "", "0", "RadioButtonSppSlave", "RadioButtonLinkModeAnyDevice", false},
      {"RZT-70", "0000:00:000000", "9600", "0", "0", "0540", "9E8B33", "2,1,30", "", "RadioButtonLinkModeAnyDevice",
       true},
      {"VX-15", "0000:00:000000", "9600", "0", "0", "1F00", "9E8B33", "2,10,30", "RadioButtonSppSlaveMulti",
       "RadioButtonLinkModeBindDevice", false},
      {"VX-60", "0000:00:000000", "9600", "0", "0", "0540", "9E8B33", "2,1,30", "RadioButtonSppBleHidSlave",
       "RadioButtonLinkModeAnyDevice", true},
  };
  const char* uuidEdits[] = {"EditBleSlaveAdvUUID",   "EditBleSlaveServiceUUID",     "EditBleSlaveDataNotifyUUID",
                             "EditBleSlaveDataWriteUUID", "EditBleMasterScanUUID",   "EditBleMasterServiceUUID",
                             "EditBleMasterDataNotifyUUID", "EditBleMasterDataWriteUUID"};
  const char* uuidValues[] = {"FFE0", "FFE0", "FFE1", "FFE1", "FFE0", "FFE0", "FFE1", "FFE1"};
  for (int m = 0; m < 7; ++m) {
    const Defaults& d = table[m];
    SCOPED_TRACE(d.name);
    AppFixture app;
    app.form.FormCreate();
    auto& f = app.form;
    // Whatever the form held before.
    for (tw::ui::Control* c : f.All()) {
      if (c->GetKind() == tw::ui::Kind::Edit) c->SetText("old");
    }
    f.RadioButtonHidBridge->SetChecked(true);
    f.RadioButtonLinkModeLoopback->SetChecked(true);
    f.CheckBoxLedEnable->SetChecked(false);
    f.ComboBoxModelNo->SetItemIndex(m);
    f.ButtonDefaultInfoClick();
    EXPECT_EQ(f.EditDeviceName->Text(), d.name);
    EXPECT_EQ(f.EditBluetoothAddress->Text(), "");
    EXPECT_EQ(f.EditApplicationVersion->Text(), "");
    EXPECT_EQ(f.EditPinCode->Text(), "0386");
    EXPECT_EQ(f.EditBindAddress->Text(), d.bind);
    EXPECT_EQ(f.EditUartBaudrate->Text(), d.baud);
    EXPECT_EQ(f.EditUartStopBit->Text(), d.stop);
    EXPECT_EQ(f.EditUartParityBit->Text(), d.parity);
    EXPECT_EQ(f.EditClassOfDevice->Text(), d.cls);
    EXPECT_EQ(f.EditInquiryCode->Text(), d.iac);
    EXPECT_EQ(f.EditInquiryAccessMode->Text(), d.inqm);
    EXPECT_TRUE(f.CheckBoxLedEnable->Checked());
    int rolesChecked = 0;
    for (tw::ui::Control* c : f.GroupBoxWorkRole->Children()) {
      auto* r = static_cast<tw::ui::RadioButton*>(c);
      rolesChecked += r->Checked();
      if (r->Checked()) {
        EXPECT_EQ(r->Name(), d.role);
      }
    }
    EXPECT_EQ(rolesChecked, d.role[0] ? 1 : 0);
    EXPECT_TRUE(f.FindAs<tw::ui::RadioButton>(d.linkMode)->Checked());
    EXPECT_FALSE(f.RadioButtonLinkModeLoopback->Checked());
    const bool vx15 = std::string(d.name) == "VX-15";
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(f.Find(uuidEdits[i])->Text(), vx15 ? "old" : d.uuids ? uuidValues[i] : "") << uuidEdits[i];
    }
    for (int i = 1; i <= 5; ++i) {
      EXPECT_EQ(f.Find("EditMBindAddress" + std::to_string(i))->Text(), vx15 ? "0000:00:000000" : "old");
    }
    // Never touched by any model.
    for (const char* n : {"EditWorkState", "EditLastUsedDeviceAddress", "EditHidKey3Command", "EditHidMouseX"}) {
      EXPECT_EQ(f.Find(n)->Text(), "old") << n;
    }
  }
}

TEST(Defaults, NoModelChangesNothing) {
  AppFixture app;
  app.form.FormCreate();
  auto& f = app.form;
  f.EditPinCode->SetText("1111");
  f.RadioButtonHidBridge->SetChecked(true);
  f.ButtonDefaultInfoClick();
  EXPECT_EQ(f.EditPinCode->Text(), "1111");
  EXPECT_TRUE(f.RadioButtonHidBridge->Checked());
}

TEST(Extend, TogglesTheOuterWidthAtTheThresholdWithCaptionsByLanguage) {
  struct Case {
    int width;
    int language;  // 0 English, 1 Chinese, 2 neither
    int after;
    const char* caption;
  };
  const Case cases[] = {
      {720, 0, 1000, "Hide<<"},   {899, 0, 1000, "Hide<<"},   {900, 0, 720, "Extend>>"}, {1000, 0, 720, "Extend>>"},
      {720, 1, 1000, "隐藏<<"},   {900, 1, 720, "扩展>>"},    {899, 2, 1000, "隐藏<<"},  {1000, 2, 720, "扩展>>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " lang " + std::to_string(c.language));
    AppFixture app;
    app.form.FormCreate();
    if (c.language == 1) app.form.RadioButtonLanguageChinese->UserClick();
    if (c.language == 2) app.form.RadioButtonLanguageEnglish->SetChecked(false);
    app.form.SetWidth(c.width);
    app.form.ButtonExtend->UserClick();
    EXPECT_EQ(app.form.Width(), c.after);
    EXPECT_EQ(Utf8(app.form.ButtonExtend->Text()), c.caption);
  }
  AppFixture app;
  app.form.FormCreate();
  EXPECT_EQ(app.form.Width(), 720) << "the window starts narrow";
  app.form.ButtonExtend->UserClick();
  EXPECT_EQ(app.form.ClientWidth(), 992);
  // Extending changes no enabled state.
  EXPECT_TRUE(app.form.EditHidKey1Command->Enabled());
}

}  // namespace
