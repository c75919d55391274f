#include "panel/panel_tables.h"


namespace tw::panel {
namespace {

using design::ControlId;
using enum design::ControlId;

constexpr Cell on = Cell::On, off = Cell::Off, onOpen = Cell::OnIfOpen, offOpen = Cell::OffIfOpen;

constexpr ControlId kBleSet[] = {
    GroupBoxBleSlave,          GroupBoxBleMaster,          LabelBleSlaveAdvUUID,
    LabelBleSlaveServiceUUID,  LabelBleSlaveWriteUUID,     LabelBleSlaveDataNotifyUUID,
    EditBleSlaveAdvUUID,       EditBleSlaveServiceUUID,    EditBleSlaveDataNotifyUUID,
    EditBleSlaveDataWriteUUID, LabelBleMasterScanUUID,     LabelBleMasterServiceUUID,
    LabelBleMasterDataWriteUUID, LabelBleMasterDataNotifyUUID, EditBleMasterScanUUID,
    EditBleMasterServiceUUID,  EditBleMasterDataNotifyUUID, EditBleMasterDataWriteUUID,
};
static_assert(std::size(kBleSet) == 18);

constexpr ControlId kClassicSet[] = {
    LabelClassOfDevice,  EditClassOfDevice,     LabelInquiryCode,           EditInquiryCode,
    LabelBindAddress,    EditBindAddress,       LabelInquiryAccessMode,     EditInquiryAccessMode,
    LabelWorkState,      EditWorkState,         LabelLastUsedDeviceAddress, LabelLinkMode,
    RadioButtonLinkModeBindDevice, RadioButtonLinkModeAnyDevice, RadioButtonLinkModeLoopback,
    LabelUartStopBit,    EditUartStopBit,
};
static_assert(std::size(kClassicSet) == 17);

constexpr ControlId kHidSet[] = {
    ButtonHidKeyboard, MemoHidKeyboard, ButtonHidKeyboardLayout, ButtonHidMouseLeft, ButtonHidMouseRight,
    ButtonHidSendMouse, LabelHidMouseX, EditHidMouseX, LabelHidMouseY, EditHidMouseY,
    ComboBoxMouseMultiple, ButtonHidMouseTest, ButtonHidKeyboardTest,
};
static_assert(std::size(kHidSet) == 13);

constexpr ControlId kPioSet[] = {
    LabelHidKey1, LabelHidKey2, LabelHidKey3, LabelHidKey4, LabelHidKey5, LabelHidKey6, LabelHidKey7,
    EditHidKey1Command, EditHidKey2Command, EditHidKey3Command, EditHidKey4Command, EditHidKey5Command,
    EditHidKey6Command, EditHidKey7Command, ButtonReadHidKeyCommand, ButtonWriteHidKeyCommand,
};
static_assert(std::size(kPioSet) == 16);

constexpr ControlId kMultiSppSet[] = {
    LabelMBindAddress1, LabelMBindAddress2, LabelMBindAddress3, LabelMBindAddress4, LabelMBindAddress5,
    EditMBindAddress1,  EditMBindAddress2,  EditMBindAddress3,  EditMBindAddress4,  EditMBindAddress5,
    MemoMultiSppSendData, LabelMultiSppSendDataChannel, ComboBoxMultiSppSendDataChannel,
    ButtonMultiSppSendData, ButtonReadLinkInfo,
};
static_assert(std::size(kMultiSppSet) == 15);

#define ONE(name) constexpr ControlId name##_[] = {name};
ONE(RadioButtonSppMaster)
ONE(RadioButtonSppSlave)
ONE(RadioButtonSppLoopback)
ONE(RadioButtonBleMaster)
ONE(RadioButtonBleSlave)
ONE(RadioButtonSppBleSlave)
ONE(RadioButtonSppBleBridge)
ONE(RadioButtonHidBridge)
ONE(RadioButtonSppMasterMulti)
ONE(RadioButtonSppSlaveMulti)
ONE(RadioButtonSppBleHidSlave)
ONE(RadioButtonHidSlave)
ONE(EditLastUsedDeviceAddress)
ONE(CheckBoxLedEnable)
ONE(ButtonReadAllInfo)
ONE(ButtonSendSppData)
#undef ONE

//                                        QM-31D   QM-32D   QM-31    QM-32    RZT-70   VX-15    VX-60
constexpr LayoutRow kLayout[] = {
    {kBleSet,                     {on,      on,      off,     off,     on,      off,     on}},
    {RadioButtonSppMaster_,       {on,      on,      on,      on,      on,      on,      on}},
    {RadioButtonSppSlave_,        {on,      off,     on,      on,      on,      on,      on}},
    {RadioButtonSppLoopback_,     {on,      off,     on,      off,     on,      off,     on}},
    {RadioButtonBleMaster_,       {on,      on,      off,     off,     on,      off,     on}},
    {RadioButtonBleSlave_,        {on,      off,     off,     off,     on,      off,     on}},
    {RadioButtonSppBleSlave_,     {on,      on,      off,     off,     on,      off,     on}},
    {RadioButtonSppBleBridge_,    {on,      off,     off,     off,     on,      off,     on}},
    {RadioButtonHidBridge_,       {off,     off,     off,     off,     on,      off,     on}},
    {RadioButtonSppMasterMulti_,  {off,     off,     off,     off,     off,     on,      off}},
    {RadioButtonSppSlaveMulti_,   {off,     off,     off,     off,     off,     on,      off}},
    {RadioButtonSppBleHidSlave_,  {off,     off,     off,     off,     off,     off,     on}},
    {RadioButtonHidSlave_,        {off,     off,     off,     off,     off,     off,     on}},
    {kClassicSet,                 {on,      off,     on,      off,     on,      on,      on}},
    {EditLastUsedDeviceAddress_,  {on,      off,     on,      off,     on,      off,     on}},
    {CheckBoxLedEnable_,          {on,      on,      on,      on,      on,      on,      on}},
    {ButtonReadAllInfo_,          {onOpen,  onOpen,  onOpen,  offOpen, onOpen,  onOpen,  onOpen}},
    {kHidSet,                     {off,     off,     off,     off,     onOpen,  off,     onOpen}},
    {ButtonSendSppData_,          {off,     off,     off,     off,     offOpen, off,     onOpen}},
};
constexpr std::size_t kReadAllRow = 16, kHidRow = 17, kSppDataRow = 18;
static_assert(kLayout[kReadAllRow].controls[0] == ButtonReadAllInfo);
static_assert(kLayout[kHidRow].controls[0] == ButtonHidKeyboard);
static_assert(kLayout[kSppDataRow].controls[0] == ButtonSendSppData);

//                                   QM-31D QM-32D QM-31  QM-32  RZT-70 VX-15  VX-60
constexpr bool kPioOn[kModels] =      {false, false, false, false, false, false, true};
constexpr bool kMultiSppOn[kModels] = {false, false, false, false, false, true,  false};

// ---- factory settings ----

constexpr const char* kZeroAddress = "0000:00:000000";
constexpr const char* kUntouched = nullptr;

constexpr DefaultText kTexts[] = {
    //                                 QM-31D          QM-32D    QM-31           QM-32     RZT-70          VX-15           VX-60
    // A module leaves the factory named for its model.
    {EditDeviceName,              protocol::kModelNames},
    {EditBluetoothAddress,        {{"",             "",       "",             "",       "",             "",             ""}}},
    {EditApplicationVersion,      {{"",             "",       "",             "",       "",             "",             ""}}},
    {EditPinCode,                 {{"0386",         "0386",   "0386",         "0386",   "0386",         "0386",         "0386"}}},
    {EditBindAddress,             {{kZeroAddress,   "",       kZeroAddress,   "0",      kZeroAddress,   kZeroAddress,   kZeroAddress}}},
    {EditUartBaudrate,            {{"9600",         "4",      "9600",         "4",      "9600",         "9600",         "9600"}}},
    {EditUartStopBit,             {{"0",            "",       "0",            "",       "0",            "0",            "0"}}},
    {EditUartParityBit,           {{"0",            "N",      "0",            "N",      "0",            "0",            "0"}}},
    {EditClassOfDevice,           {{"1F00",         "",       "1F00",         "",       "0540",         "1F00",         "0540"}}},
    {EditInquiryCode,             {{"9E8B33",       "",       "9E8B33",       "",       "9E8B33",       "9E8B33",       "9E8B33"}}},
    {EditInquiryAccessMode,       {{"2,1,30",       "0",      "2,1,30",       "0",      "2,1,30",       "2,10,30",      "2,1,30"}}},
    {EditBleSlaveAdvUUID,         {{"FFE0",         "FFE0",   "",             "",       "FFE0",         kUntouched,     "FFE0"}}},
    {EditBleSlaveServiceUUID,     {{"FFE0",         "FFE0",   "",             "",       "FFE0",         kUntouched,     "FFE0"}}},
    {EditBleSlaveDataNotifyUUID,  {{"FFE1",         "FFE1",   "",             "",       "FFE1",         kUntouched,     "FFE1"}}},
    {EditBleSlaveDataWriteUUID,   {{"FFE1",         "FFE1",   "",             "",       "FFE1",         kUntouched,     "FFE1"}}},
    {EditBleMasterScanUUID,       {{"FFE0",         "FFE0",   "",             "",       "FFE0",         kUntouched,     "FFE0"}}},
    {EditBleMasterServiceUUID,    {{"FFE0",         "FFE0",   "",             "",       "FFE0",         kUntouched,     "FFE0"}}},
    {EditBleMasterDataNotifyUUID, {{"FFE1",         "FFE1",   "",             "",       "FFE1",         kUntouched,     "FFE1"}}},
    {EditBleMasterDataWriteUUID,  {{"FFE1",         "FFE1",   "",             "",       "FFE1",         kUntouched,     "FFE1"}}},
    {EditMBindAddress1,           {{kUntouched,     kUntouched, kUntouched,   kUntouched, kUntouched,   kZeroAddress,   kUntouched}}},
    {EditMBindAddress2,           {{kUntouched,     kUntouched, kUntouched,   kUntouched, kUntouched,   kZeroAddress,   kUntouched}}},
    {EditMBindAddress3,           {{kUntouched,     kUntouched, kUntouched,   kUntouched, kUntouched,   kZeroAddress,   kUntouched}}},
    {EditMBindAddress4,           {{kUntouched,     kUntouched, kUntouched,   kUntouched, kUntouched,   kZeroAddress,   kUntouched}}},
    {EditMBindAddress5,           {{kUntouched,     kUntouched, kUntouched,   kUntouched, kUntouched,   kZeroAddress,   kUntouched}}},
};


constexpr DefaultChoice kChoices[] = {
    {design::kRoleButtons,
     {{RadioButtonSppBleSlave, RadioButtonSppBleSlave, RadioButtonSppSlave, RadioButtonSppSlave, std::nullopt,
       RadioButtonSppSlaveMulti, RadioButtonSppBleHidSlave}}},
    {design::kLinkModeButtons,
     {{RadioButtonLinkModeAnyDevice, RadioButtonLinkModeAnyDevice, RadioButtonLinkModeAnyDevice,
       RadioButtonLinkModeAnyDevice, RadioButtonLinkModeAnyDevice, RadioButtonLinkModeBindDevice,
       RadioButtonLinkModeAnyDevice}}},
};

static_assert(DefaultsFit(kTexts, kChoices));

}  // namespace

std::span<const LayoutRow> LayoutTable() { return kLayout; }
const LayoutRow& ReadAllRow() { return kLayout[kReadAllRow]; }
const LayoutRow& HidRow() { return kLayout[kHidRow]; }
const LayoutRow& SppDataRow() { return kLayout[kSppDataRow]; }
std::span<const ControlId> PioCommandSet() { return kPioSet; }
std::span<const ControlId> MultiSppSet() { return kMultiSppSet; }
bool PioCommandsOn(protocol::Model m) { return kPioOn[Column(m)]; }
bool MultiSppOn(protocol::Model m) { return kMultiSppOn[Column(m)]; }
std::span<const DefaultText> DefaultTexts() { return kTexts; }
std::span<const DefaultChoice> DefaultChoices() { return kChoices; }

}  // namespace tw::panel
