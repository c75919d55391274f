#include "protocol/catalogue.h"

#include <array>
#include <string_view>

namespace tw::protocol {
namespace {

using link::Dialect;
using design::ControlId;
using enum design::ControlId;

// ---- role codes ----

constexpr Code kFullRoles[] = {
    {"0", RadioButtonSppBleSlave}, {"1", RadioButtonSppMaster},      {"2", RadioButtonSppLoopback},
    {"3", RadioButtonBleSlave},    {"4", RadioButtonBleMaster},      {"5", RadioButtonSppSlave},
    {"6", RadioButtonSppBleBridge}, {"7", RadioButtonHidBridge},      {"8", RadioButtonSppMasterMulti},
    {"9", RadioButtonSppSlaveMulti}, {"A", RadioButtonSppBleHidSlave}, {"B", RadioButtonHidSlave},
};
constexpr Code kQm31Roles[] = {
    {"0", RadioButtonSppSlave}, {"1", RadioButtonSppMaster}, {"2", RadioButtonSppLoopback}};
// Both bare models read roles back with this table.
constexpr Code kBareRoles[] = {
    {"S", RadioButtonSppBleSlave}, {"M", RadioButtonSppMaster}, {"E", RadioButtonBleMaster}};

constexpr ControlId kRolesCleared[] = {
    RadioButtonSppBleSlave, RadioButtonSppMaster,   RadioButtonSppLoopback,  RadioButtonBleSlave,
    RadioButtonBleMaster,   RadioButtonSppSlave,    RadioButtonSppBleBridge, RadioButtonHidBridge,
    RadioButtonSppBleHidSlave, RadioButtonHidSlave,
};

constexpr Code kLinkModes[] = {{"0", RadioButtonLinkModeBindDevice},
                               {"1", RadioButtonLinkModeAnyDevice},
                               {"2", RadioButtonLinkModeLoopback}};

// ---- replies ----

constexpr ReplyRow kCrlfReplies[] = {
    {"+NAME:", Rule::Text, EditDeviceName, Then::AdvanceRead},
    {"+ADDR:", Rule::Text, EditBluetoothAddress, Then::AdvanceRead},
    {"+VERSION:", Rule::Text, EditApplicationVersion, Then::AdvanceRead},
    {"+PSWD:", Rule::Text, EditPinCode, Then::AdvanceRead},
    {"+ROLE:", Rule::Role, std::nullopt, Then::AdvanceRead},
    {"+CLASS:", Rule::Text, EditClassOfDevice, Then::AdvanceRead},
    {"+IAC:", Rule::Text, EditInquiryCode, Then::AdvanceRead},
    {"+CMODE:", Rule::LinkMode, std::nullopt, Then::AdvanceRead},
    {"+BIND:", Rule::Text, EditBindAddress, Then::AdvanceRead},
    {"+MBIND1:", Rule::Text, EditMBindAddress1, Then::AdvanceRead},
    {"+MBIND2:", Rule::Text, EditMBindAddress2, Then::AdvanceRead},
    {"+MBIND3:", Rule::Text, EditMBindAddress3, Then::AdvanceRead},
    {"+MBIND4:", Rule::Text, EditMBindAddress4, Then::AdvanceRead},
    {"+MBIND5:", Rule::Text, EditMBindAddress5, Then::AdvanceRead},
    {"+INQM:", Rule::Text, EditInquiryAccessMode, Then::AdvanceRead},
    {"+STATE:", Rule::Text, EditWorkState, Then::AdvanceRead},
    {"+LED:", Rule::Led, CheckBoxLedEnable, Then::AdvanceRead},
    {"+UART:", Rule::Uart, EditUartBaudrate, Then::AdvanceRead},
    {"+LESADVUUID:", Rule::Text, EditBleSlaveAdvUUID, Then::AdvanceRead},
    {"+LESSERUUID:", Rule::Text, EditBleSlaveServiceUUID, Then::AdvanceRead},
    {"+LESRUUID:", Rule::Text, EditBleSlaveDataNotifyUUID, Then::AdvanceRead},
    {"+LESWUUID:", Rule::Text, EditBleSlaveDataWriteUUID, Then::AdvanceRead},
    {"+LEMSCANUUID:", Rule::Text, EditBleMasterScanUUID, Then::AdvanceRead},
    {"+LEMSERUUID:", Rule::Text, EditBleMasterServiceUUID, Then::AdvanceRead},
    {"+LEMRUUID:", Rule::Text, EditBleMasterDataNotifyUUID, Then::AdvanceRead},
    {"+LEMWUUID:", Rule::Text, EditBleMasterDataWriteUUID, Then::AdvanceRead},
    // The PIO slot replies fill their edit and move no sequence.
    {"+HIDKEY1:", Rule::Text, EditHidKey1Command, Then::Nothing},
    {"+HIDKEY2:", Rule::Text, EditHidKey2Command, Then::Nothing},
    {"+HIDKEY3:", Rule::Text, EditHidKey3Command, Then::Nothing},
    {"+HIDKEY4:", Rule::Text, EditHidKey4Command, Then::Nothing},
    {"+HIDKEY5:", Rule::Text, EditHidKey5Command, Then::Nothing},
    {"+HIDKEY6:", Rule::Text, EditHidKey6Command, Then::Nothing},
    {"+HIDKEY7:", Rule::Text, EditHidKey7Command, Then::Nothing},
    {"ERROR", Rule::None, std::nullopt, Then::AdvanceWrite, true},
    {"OK", Rule::None, std::nullopt, Then::AdvanceWrite},
};

constexpr const char* kBareAcks[] = {
    "OKsetname",       "OKsetPIN",        "OK+ROLE",         "OKsetLED",         "OK1200",
    "OK2400",          "OK4800",          "OK9600",          "OK19200",          "OK38400",
    "OK57600",         "OK115200",        "OK230400",        "OK460800",         "OK921600",
    "OK1382400",       "NOT SUPPORT",     "OK Odd",          "OK Even",          "OK None",
    "OKsetLENAME",     "OKsetLEMTU",      "OKsetLESADVUUID", "OKsetLESSERUUID",  "OKsetLESWUUID",
    "OKsetLESRUUID",   "OKsetLEMSCANUUID", "OKsetLEMSERUUID", "OKsetLEMWUUID",   "OKsetLEMRUUID",
};
static_assert(std::size(kBareAcks) == 30);

// The bare table is its query rows followed by one row per acknowledgement.
constexpr ReplyRow kBareQueryReplies[] = {
    {"+NAME:", Rule::Text, EditDeviceName, Then::AdvanceRead},
    {"+ADDR:", Rule::Text, EditBluetoothAddress, Then::AdvanceRead},
    {"+VERSION:", Rule::Text, EditApplicationVersion, Then::AdvanceRead},
    {"+PIN:", Rule::Text, EditPinCode, Then::AdvanceRead},
    {"+ROLE:", Rule::Role, std::nullopt, Then::AdvanceRead},
    {"+LED:", Rule::Led, CheckBoxLedEnable, Then::AdvanceRead},
    {"+BAUD:", Rule::OneChar, EditUartBaudrate, Then::AdvanceRead},
    {"+LESADVUUID:", Rule::Text, EditBleSlaveAdvUUID, Then::AdvanceRead},
    {"+LESSERUUID:", Rule::Text, EditBleSlaveServiceUUID, Then::AdvanceRead},
    {"+LESRUUID:", Rule::Text, EditBleSlaveDataNotifyUUID, Then::AdvanceRead},
    {"+LESWUUID:", Rule::Text, EditBleSlaveDataWriteUUID, Then::AdvanceRead},
    {"+LEMSCANUUID:", Rule::Text, EditBleMasterScanUUID, Then::AdvanceRead},
    {"+LEMSERUUID:", Rule::Text, EditBleMasterServiceUUID, Then::AdvanceRead},
    {"+LEMRUUID:", Rule::Text, EditBleMasterDataNotifyUUID, Then::AdvanceRead},
    {"+LEMWUUID:", Rule::Text, EditBleMasterDataWriteUUID, Then::AdvanceRead},
};

constexpr auto kBareReplies = [] {
  constexpr std::size_t q = std::size(kBareQueryReplies);
  std::array<ReplyRow, q + std::size(kBareAcks)> rows{};
  for (std::size_t i = 0; i < q; ++i) rows[i] = kBareQueryReplies[i];
  for (std::size_t i = 0; i < std::size(kBareAcks); ++i) {
    const bool refusal = std::string_view(kBareAcks[i]) == "NOT SUPPORT";
    rows[q + i] = ReplyRow{kBareAcks[i], Rule::None, std::nullopt, Then::AdvanceWrite, refusal};
  }
  return rows;
}();

// ---- read lists ----

constexpr const char* kReadCrlfBle[] = {
    "AT+NAME?\r\n",       "AT+ADDR?\r\n",      "AT+VERSION?\r\n",     "AT+PSWD?\r\n",      "AT+ROLE?\r\n",
    "AT+CLASS?\r\n",      "AT+IAC?\r\n",       "AT+CMODE?\r\n",       "AT+BIND?\r\n",      "AT+PSWD?\r\n",
    "AT+INQM?\r\n",       "AT+STATE?\r\n",     "AT+LED?\r\n",         "AT+UART?\r\n",      "AT+LESADVUUID?\r\n",
    "AT+LESSERUUID?\r\n", "AT+LESRUUID?\r\n",  "AT+LESWUUID?\r\n",    "AT+LEMSCANUUID?\r\n", "AT+LEMSERUUID?\r\n",
    "AT+LEMRUUID?\r\n",   "AT+LEMWUUID?\r\n",
};
static_assert(std::size(kReadCrlfBle) == 22);
constexpr const char* kReadQm31[] = {
    "AT+NAME?\r\n", "AT+ADDR?\r\n", "AT+VERSION?\r\n", "AT+PSWD?\r\n", "AT+ROLE?\r\n", "AT+CLASS?\r\n", "AT+IAC?\r\n",
    "AT+CMODE?\r\n", "AT+BIND?\r\n", "AT+PSWD?\r\n",   "AT+INQM?\r\n", "AT+STATE?\r\n", "AT+LED?\r\n",   "AT+UART?\r\n",
};
static_assert(std::size(kReadQm31) == 14);
constexpr const char* kReadVx15[] = {
    "AT+NAME?\r\n",  "AT+ADDR?\r\n", "AT+VERSION?\r\n", "AT+PSWD?\r\n", "AT+ROLE?\r\n",
    "AT+CLASS?\r\n", "AT+IAC?\r\n",  "AT+CMODE?\r\n",   "AT+BIND?\r\n", "AT+PSWD?\r\n",
    "AT+INQM?\r\n",  "AT+STATE?\r\n", "AT+LED?\r\n",    "AT+UART?\r\n", "AT+MBIND?\r\n",
};
static_assert(std::size(kReadVx15) == 15);
constexpr const char* kReadQm32d[] = {
    "AT+NAME?",       "AT+ADDR",        "AT+VERSION",     "AT+PIN?",         "AT+ROLE?",
    "AT+BAUD?",       "AT+LED?",        "AT+LESADVUUID?", "AT+LESSERUUID?",  "AT+LESRUUID?",
    "AT+LESWUUID?",   "AT+LEMSCANUUID?", "AT+LEMSERUUID?", "AT+LEMRUUID?",   "AT+LEMWUUID?",
};
static_assert(std::size(kReadQm32d) == 15);

// ---- write lists ----

constexpr Piece Fixed(const char* text) { return {Piece::Fixed, text, {}}; }
constexpr Piece ValueOf(ControlId control) { return {Piece::Value, nullptr, control}; }
constexpr Piece ConvertedOf(ControlId control) { return {Piece::Converted, nullptr, control}; }

#define PIECES(name, ...) constexpr Piece name[] = {__VA_ARGS__};
#define TEXT_SET(name, head, control) PIECES(name, Fixed(head), ValueOf(control), Fixed("\r\n"))
#define BARE_SET(name, head, control) PIECES(name, Fixed(head), ValueOf(control))
#define ADDRESS_SET(name, head, control) PIECES(name, Fixed(head), ConvertedOf(control), Fixed("\r\n"))

TEXT_SET(kName, "AT+NAME=", EditDeviceName)
TEXT_SET(kPswd, "AT+PSWD=", EditPinCode)
TEXT_SET(kClass, "AT+CLASS=", EditClassOfDevice)
TEXT_SET(kIac, "AT+IAC=", EditInquiryCode)
ADDRESS_SET(kBind, "AT+BIND=", EditBindAddress)
TEXT_SET(kInqm, "AT+INQM=", EditInquiryAccessMode)
TEXT_SET(kLesAdv, "AT+LESADVUUID=", EditBleSlaveAdvUUID)
TEXT_SET(kLesSer, "AT+LESSERUUID=", EditBleSlaveServiceUUID)
TEXT_SET(kLesR, "AT+LESRUUID=", EditBleSlaveDataNotifyUUID)
TEXT_SET(kLesW, "AT+LESWUUID=", EditBleSlaveDataWriteUUID)
TEXT_SET(kLemScan, "AT+LEMSCANUUID=", EditBleMasterScanUUID)
TEXT_SET(kLemSer, "AT+LEMSERUUID=", EditBleMasterServiceUUID)
TEXT_SET(kLemR, "AT+LEMRUUID=", EditBleMasterDataNotifyUUID)
TEXT_SET(kLemW, "AT+LEMWUUID=", EditBleMasterDataWriteUUID)
ADDRESS_SET(kMBind1, "AT+MBIND1=", EditMBindAddress1)
ADDRESS_SET(kMBind2, "AT+MBIND2=", EditMBindAddress2)
ADDRESS_SET(kMBind3, "AT+MBIND3=", EditMBindAddress3)
ADDRESS_SET(kMBind4, "AT+MBIND4=", EditMBindAddress4)
ADDRESS_SET(kMBind5, "AT+MBIND5=", EditMBindAddress5)
PIECES(kUart, Fixed("AT+UART="), ValueOf(EditUartBaudrate), Fixed(","), ValueOf(EditUartStopBit), Fixed(","),
       ValueOf(EditUartParityBit), Fixed("\r\n"))
PIECES(kReset, Fixed("AT+RESET\r\n"))

BARE_SET(kBareName, "AT+NAME", EditDeviceName)
BARE_SET(kBarePin, "AT+PIN", EditPinCode)
BARE_SET(kBareParity, "AT+P", EditUartParityBit)
BARE_SET(kBareLesAdv, "AT+LESADVUUID=", EditBleSlaveAdvUUID)
BARE_SET(kBareLesSer, "AT+LESSERUUID=", EditBleSlaveServiceUUID)
BARE_SET(kBareLesR, "AT+LESRUUID=", EditBleSlaveDataNotifyUUID)
BARE_SET(kBareLesW, "AT+LESWUUID=", EditBleSlaveDataWriteUUID)
BARE_SET(kBareLemScan, "AT+LEMSCANUUID=", EditBleMasterScanUUID)
BARE_SET(kBareLemSer, "AT+LEMSERUUID=", EditBleMasterServiceUUID)
BARE_SET(kBareLemR, "AT+LEMRUUID=", EditBleMasterDataNotifyUUID)
BARE_SET(kBareLemW, "AT+LEMWUUID=", EditBleMasterDataWriteUUID)
BARE_SET(kBareBaud, "AT+BAUD", EditUartBaudrate)
PIECES(kBareReset, Fixed("AT+RESET"))

#undef ADDRESS_SET
#undef BARE_SET
#undef TEXT_SET
#undef PIECES

constexpr Code kRoleQm31d[] = {
    {"AT+ROLE=0\r\n", RadioButtonSppBleSlave}, {"AT+ROLE=1\r\n", RadioButtonSppMaster},
    {"AT+ROLE=2\r\n", RadioButtonSppLoopback}, {"AT+ROLE=3\r\n", RadioButtonBleSlave},
    {"AT+ROLE=4\r\n", RadioButtonBleMaster},   {"AT+ROLE=5\r\n", RadioButtonSppSlave},
    {"AT+ROLE=6\r\n", RadioButtonSppBleBridge}, {"AT+ROLE=7\r\n", RadioButtonHidBridge},
};
constexpr Code kRoleHid[] = {
    {"AT+ROLE=0\r\n", RadioButtonSppBleSlave},   {"AT+ROLE=1\r\n", RadioButtonSppMaster},
    {"AT+ROLE=2\r\n", RadioButtonSppLoopback},   {"AT+ROLE=3\r\n", RadioButtonBleSlave},
    {"AT+ROLE=4\r\n", RadioButtonBleMaster},     {"AT+ROLE=5\r\n", RadioButtonSppSlave},
    {"AT+ROLE=6\r\n", RadioButtonSppBleBridge},  {"AT+ROLE=7\r\n", RadioButtonHidBridge},
    {"AT+ROLE=A\r\n", RadioButtonSppBleHidSlave}, {"AT+ROLE=B\r\n", RadioButtonHidSlave},
};
constexpr Code kRoleVx15[] = {
    {"AT+ROLE=0\r\n", RadioButtonSppBleSlave},   {"AT+ROLE=1\r\n", RadioButtonSppMaster},
    {"AT+ROLE=2\r\n", RadioButtonSppLoopback},   {"AT+ROLE=3\r\n", RadioButtonBleSlave},
    {"AT+ROLE=4\r\n", RadioButtonBleMaster},     {"AT+ROLE=5\r\n", RadioButtonSppSlave},
    {"AT+ROLE=6\r\n", RadioButtonSppBleBridge},  {"AT+ROLE=7\r\n", RadioButtonHidBridge},
    {"AT+ROLE=8\r\n", RadioButtonSppMasterMulti}, {"AT+ROLE=9\r\n", RadioButtonSppSlaveMulti},
};
constexpr Code kRoleQm31[] = {
    {"AT+ROLE=0\r\n", RadioButtonSppSlave}, {"AT+ROLE=1\r\n", RadioButtonSppMaster},
    {"AT+ROLE=2\r\n", RadioButtonSppLoopback}};
constexpr Code kRoleQm32d[] = {
    {"AT+ROLE=S", RadioButtonSppBleSlave}, {"AT+ROLE=M", RadioButtonSppMaster}, {"AT+ROLE=E", RadioButtonBleMaster}};
constexpr Code kRoleQm32[] = {{"AT+ROLE=S", RadioButtonSppSlave}, {"AT+ROLE=M", RadioButtonSppMaster}};
constexpr Code kLinkModeSet[] = {{"AT+CMODE=0\r\n", RadioButtonLinkModeBindDevice},
                                 {"AT+CMODE=1\r\n", RadioButtonLinkModeAnyDevice},
                                 {"AT+CMODE=2\r\n", RadioButtonLinkModeLoopback}};
constexpr Code kLedSet[] = {{"AT+LED=1\r\n", CheckBoxLedEnable}, {"AT+LED=0\r\n", CheckBoxLedEnable}};
constexpr Code kBareLedSet[] = {{"AT+LED1", CheckBoxLedEnable}, {"AT+LED0", CheckBoxLedEnable}};

constexpr WriteEntry Set(std::span<const Piece> p) { return {WriteEntry::Pieces, p, {}}; }
constexpr WriteEntry Choose(std::span<const Code> c) { return {WriteEntry::Choice, {}, c}; }
constexpr WriteEntry Check(std::span<const Code> c) { return {WriteEntry::Choice, {}, c, true}; }

// The three lists of the BLE models differ only in the role entry.
#define BLE_WRITE_LIST(name, roles)                                                                             \
  constexpr WriteEntry name[] = {                                                                               \
      Set(kName),   Set(kPswd),   Choose(roles), Set(kClass),   Set(kIac),     Choose(kLinkModeSet), Set(kBind), \
      Set(kInqm),   Check(kLedSet), Set(kLesAdv), Set(kLesSer), Set(kLesR),    Set(kLesW),           Set(kLemScan), \
      Set(kLemSer), Set(kLemR),   Set(kLemW),    Set(kUart),    Set(kReset),                                     \
  };
BLE_WRITE_LIST(kWriteQm31d, kRoleQm31d)
BLE_WRITE_LIST(kWriteHid, kRoleHid)
#undef BLE_WRITE_LIST
static_assert(std::size(kWriteQm31d) == 19);

constexpr WriteEntry kWriteVx15[] = {
    Set(kName), Set(kPswd),   Choose(kRoleVx15), Set(kClass),   Set(kIac),     Choose(kLinkModeSet),
    Set(kBind), Set(kInqm),   Check(kLedSet),    Set(kMBind1),  Set(kMBind2),  Set(kMBind3),
    Set(kMBind4), Set(kMBind5), Set(kUart),      Set(kReset),
};
static_assert(std::size(kWriteVx15) == 16);

constexpr WriteEntry kWriteQm31[] = {
    Set(kName), Set(kPswd), Choose(kRoleQm31), Set(kClass), Set(kIac),
    Choose(kLinkModeSet), Set(kBind), Set(kInqm), Check(kLedSet), Set(kUart),
};
static_assert(std::size(kWriteQm31) == 10);

constexpr WriteEntry kWriteQm32d[] = {
    Set(kBareName),   Set(kBarePin),    Choose(kRoleQm32d), Check(kBareLedSet), Set(kBareParity),
    Set(kBareLesAdv), Set(kBareLesSer), Set(kBareLesR),     Set(kBareLesW),     Set(kBareLemScan),
    Set(kBareLemSer), Set(kBareLemR),   Set(kBareLemW),     Set(kBareBaud),     Set(kBareReset),
};
static_assert(std::size(kWriteQm32d) == 15);

// QM-32 sets the parity before the LED, unlike QM-32D.
constexpr WriteEntry kWriteQm32[] = {
    Set(kBareName), Set(kBarePin), Choose(kRoleQm32), Set(kBareParity), Check(kBareLedSet), Set(kBareBaud),
};
static_assert(std::size(kWriteQm32) == 6);

// One row per model, in the selector's item order.
constexpr ModelInfo kModels[] = {
    {Model::QM31D, NameOf(Model::QM31D), Dialect::Crlf, kFullRoles, kReadCrlfBle, kWriteQm31d},
    {Model::QM32D, NameOf(Model::QM32D), Dialect::Bare, kBareRoles, kReadQm32d, kWriteQm32d},
    {Model::QM31, NameOf(Model::QM31), Dialect::Crlf, kQm31Roles, kReadQm31, kWriteQm31},
    {Model::QM32, NameOf(Model::QM32), Dialect::Bare, kBareRoles, {}, kWriteQm32},
    {Model::RZT70, NameOf(Model::RZT70), Dialect::Crlf, kFullRoles, kReadCrlfBle, kWriteHid},
    {Model::VX15, NameOf(Model::VX15), Dialect::Crlf, kFullRoles, kReadVx15, kWriteVx15},
    {Model::VX60, NameOf(Model::VX60), Dialect::Crlf, kFullRoles, kReadCrlfBle, kWriteHid},
};

static_assert(std::size(kModels) == kModelNames.size());

// Every row and entry names a control of the kind its rule reads or sets.
constexpr bool ModelsFit() {
  for (const ModelInfo& m : kModels) {
    if (!AreButtons(m.roleCodes) || !EntriesFit(m.writeList)) return false;
  }
  return true;
}

static_assert(TargetsFit(kCrlfReplies) && TargetsFit(kBareReplies));
static_assert(AreButtons(kLinkModes) && design::AllOfKind(kRolesCleared, design::ControlKind::RadioButton));
static_assert(ModelsFit());

}  // namespace

std::span<const ModelInfo> Catalogue() { return kModels; }

link::Dialect DialectOf(std::string_view text) {
  const ModelInfo* m = FindModel(text);
  return m ? m->dialect : Dialect::Crlf;
}

const ModelInfo* FindModel(std::string_view text) {
  for (const ModelInfo& m : kModels) {
    if (text == m.name) return &m;
  }
  return nullptr;
}


std::span<const ControlId> RoleButtonsCleared() { return kRolesCleared; }

std::span<const Code> LinkModeTable() { return kLinkModes; }

std::span<const ReplyRow> ReplyTable(link::Dialect d) {
  if (d == Dialect::Bare) return kBareReplies;
  return kCrlfReplies;
}

std::span<const char* const> BareAcknowledgements() { return kBareAcks; }

std::string_view QueryKey(std::string_view command) {
  if (const std::size_t at = command.find("AT+"); at != std::string_view::npos) command.remove_prefix(at + 3);
  return command.substr(0, command.find_first_of("?\r\n"));
}

bool Answers(std::string_view keyword, std::string_view key) {
  if (key.empty() || keyword.size() < key.size() + 2 || keyword[0] != '+' || keyword.substr(1, key.size()) != key) {
    return false;
  }
  std::string_view rest = keyword.substr(1 + key.size());
  while (rest.size() > 1 && rest[0] >= '0' && rest[0] <= '9') rest.remove_prefix(1);
  return rest == ":";
}

std::vector<const ReplyRow*> RowsAnswering(link::Dialect d, std::string_view command) {
  const std::string_view key = QueryKey(command);
  std::vector<const ReplyRow*> rows;
  for (const ReplyRow& row : ReplyTable(d)) {
    if (Answers(row.keyword, key)) rows.push_back(&row);
  }
  return rows;
}

}  // namespace tw::protocol
