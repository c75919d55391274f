// The user's selections and texts, kept between runs.
#include <algorithm>
#include <memory>
#include <string>

#include "app/main_form.h"
#include "platform/settings_store.h"

namespace tw::app {

namespace {

enum class Kind { ItemIndex, Checked, Text };

using design::ControlKind;
using enum design::ControlId;

struct Setting {
  design::ControlId control;  // its name is also the value's
  Kind kind;
};

constexpr Setting kLoadOrder[] = {
    {ComboBoxUartPort, Kind::ItemIndex},
    {ComboBoxBaudrate, Kind::ItemIndex},
    {ComboBoxModelNo, Kind::ItemIndex},
    {ComboBoxMouseMultiple, Kind::ItemIndex},
    {RadioButtonLanguageEnglish, Kind::Checked},
    {RadioButtonLanguageChinese, Kind::Checked},
    {MemoCommand, Kind::Text},
    {MemoHidKeyboard, Kind::Text},
    {CheckBoxCommandHex, Kind::Checked},
    {EditBleSlaveAdvUUID, Kind::Text},
    {EditBleSlaveServiceUUID, Kind::Text},
    {EditBleSlaveDataNotifyUUID, Kind::Text},
    {EditBleSlaveDataWriteUUID, Kind::Text},
    {EditBleMasterScanUUID, Kind::Text},
    {EditBleMasterServiceUUID, Kind::Text},
    {EditBleMasterDataNotifyUUID, Kind::Text},
    {EditBleMasterDataWriteUUID, Kind::Text},
    {EditMBindAddress1, Kind::Text},
    {EditMBindAddress2, Kind::Text},
    {EditMBindAddress3, Kind::Text},
    {EditMBindAddress4, Kind::Text},
    {EditMBindAddress5, Kind::Text},
    {MemoMultiSppSendData, Kind::Text},
    {ComboBoxMultiSppSendDataChannel, Kind::ItemIndex},
};

// Saving writes the check box before the two memos; otherwise the same.
constexpr Setting kSaveOrder[] = {
    kLoadOrder[0],  kLoadOrder[1],  kLoadOrder[2],  kLoadOrder[3],  kLoadOrder[4],  kLoadOrder[5],
    kLoadOrder[8],  kLoadOrder[6],  kLoadOrder[7],  kLoadOrder[9],  kLoadOrder[10], kLoadOrder[11],
    kLoadOrder[12], kLoadOrder[13], kLoadOrder[14], kLoadOrder[15], kLoadOrder[16], kLoadOrder[17],
    kLoadOrder[18], kLoadOrder[19], kLoadOrder[20], kLoadOrder[21], kLoadOrder[22], kLoadOrder[23],
};
static_assert(std::size(kLoadOrder) == 24 && std::size(kSaveOrder) == 24);

// Each value is read from and written to a control that holds that kind of
// value.
constexpr bool SettingsFit() {
  for (const Setting& s : kLoadOrder) {
    const ControlKind k = design::KindOf(s.control);
    const bool fits = s.kind == Kind::ItemIndex ? k == ControlKind::ComboBox
                      : s.kind == Kind::Checked ? design::IsCheck(k)
                                                : design::HoldsText(k);
    if (!fits) return false;
  }
  return true;
}
static_assert(SettingsFit());

// The port by its name as well: its place in the list moves whenever another
// port comes or goes (a simulator, a second adapter). The index stays, for
// files written before and for tools that read it.
constexpr const char* kPortName = "ComboBoxUartPortText";
// And by what its device is: a USB adapter by its vendor, product and serial
// number, so it is found again under another name (ttyUSB1 while ttyUSB0
// was held, or after another adapter was plugged in first).
constexpr const char* kPortDevice = "ComboBoxUartPortDevice";

}  // namespace

std::string TForm1::SettingsPath() const {
  return env_.settingsPath.empty() ? platform::DefaultSettingsPath() : env_.settingsPath;
}

void TForm1::LoadSettings() {
  auto key = platform::SettingsKey::Open(SettingsPath(), false);
  if (!key) return;
  for (const Setting& s : kLoadOrder) {
    const std::string name = design::NameOf(s.control);
    switch (s.kind) {
      case Kind::ItemIndex:
        As<ui::ComboBox>(s.control).SetItemIndex(key->ReadInteger(name));
        if (s.control == design::ControlId::ComboBoxUartPort) {
          PickStoredPort(key->ReadString(kPortName), key->ReadString(kPortDevice));
        }
        break;
      case Kind::Checked:
        // Checking a radio button raises its click: a restored Chinese
        // button switches the captions.
        As<ui::CheckControl>(s.control).SetChecked(key->ReadInteger(name) != 0);
        break;
      case Kind::Text:
        At(s.control).SetText(key->ReadString(name));
        break;
    }
  }
}

void TForm1::PickStoredPort(const std::string& name, const std::string& device) {
  const std::vector<std::string>& items = ComboBoxUartPort->Items();
  // The device first: under its old name another adapter may answer now.
  if (!device.empty()) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (env_.identifyPort(items[i]).device == device) return ComboBoxUartPort->SetItemIndex(static_cast<int>(i));
    }
  }
  if (name.empty()) return;
  const auto at = std::find(items.begin(), items.end(), name);
  // A port that is not there now leaves the index's pick.
  if (at != items.end()) ComboBoxUartPort->SetItemIndex(static_cast<int>(at - items.begin()));
}

void TForm1::SaveSettings() {
  auto key = platform::SettingsKey::Open(SettingsPath(), true);
  if (!key) return;
  for (const Setting& s : kSaveOrder) {
    const std::string name = design::NameOf(s.control);
    switch (s.kind) {
      case Kind::ItemIndex:
        key->WriteInteger(name, As<ui::ComboBox>(s.control).ItemIndex());
        break;
      case Kind::Checked:
        key->WriteInteger(name, As<ui::CheckControl>(s.control).Checked() ? 1 : 0);
        break;
      case Kind::Text:
        key->WriteString(name, At(s.control).Text());
        break;
    }
  }
  const std::string port = ComboBoxUartPort->ItemIndex() >= 0 ? ComboBoxUartPort->Text() : std::string();
  key->WriteString(kPortName, port);
  key->WriteString(kPortDevice, port.empty() ? std::string() : env_.identifyPort(port).device);
  // Every write can succeed and the file still not be replaced (a folder in
  // its place): that is said here, as a refused write.
  key->Close();
}

}  // namespace tw::app
