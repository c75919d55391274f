#include "cli/fields.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tw::cli {
namespace {

using design::ControlId;
using enum design::ControlId;

// A field as the table lists it; what its value must look like is the
// protocol's word, taken by the control that holds it.
struct FieldRow {
  const char* key;
  FieldKind kind;
  std::optional<ControlId> control;
  const char* what;
};

// clang-format off
constexpr FieldRow kRows[] = {
    {"name",                   FieldKind::Text,      EditDeviceName,                 "device name"},
    {"address",                FieldKind::Text,      EditBluetoothAddress,           "Bluetooth address (read only)"},
    {"version",                FieldKind::Text,      EditApplicationVersion,         "firmware version (read only)"},
    {"pin",                    FieldKind::Text,      EditPinCode,                    "PIN"},
    {"role",                   FieldKind::Role,      std::nullopt,                   "work role"},
    {"class",                  FieldKind::Text,      EditClassOfDevice,              "class of device"},
    {"inquiry_access_code",    FieldKind::Text,      EditInquiryCode,                "inquiry access code"},
    {"link_mode",              FieldKind::LinkMode,  std::nullopt,                   "link mode"},
    {"bind_address",           FieldKind::Text,      EditBindAddress,                "bind address, NAP:UAP:LAP"},
    {"inquiry_access_mode",    FieldKind::Text,      EditInquiryAccessMode,          "inquiry access mode"},
    {"work_state",             FieldKind::Text,      EditWorkState,                  "work state (read only)"},
    {"led",                    FieldKind::Led,       CheckBoxLedEnable,              "LED, on or off"},
    {"uart",                   FieldKind::Uart,      std::nullopt,                   "UART rate,stop bit,parity"},
    {"baud",                   FieldKind::Text,      EditUartBaudrate,               "baud-rate code"},
    {"parity",                 FieldKind::Text,      EditUartParityBit,              "parity letter"},
    {"ble_slave_adv_uuid",     FieldKind::Text,      EditBleSlaveAdvUUID,            "BLE slave advertising UUID"},
    {"ble_slave_service_uuid", FieldKind::Text,      EditBleSlaveServiceUUID,        "BLE slave service UUID"},
    {"ble_slave_notify_uuid",  FieldKind::Text,      EditBleSlaveDataNotifyUUID,     "BLE slave notify UUID"},
    {"ble_slave_write_uuid",   FieldKind::Text,      EditBleSlaveDataWriteUUID,      "BLE slave write UUID"},
    {"ble_master_scan_uuid",   FieldKind::Text,      EditBleMasterScanUUID,          "BLE master scan UUID"},
    {"ble_master_service_uuid",FieldKind::Text,      EditBleMasterServiceUUID,       "BLE master service UUID"},
    {"ble_master_notify_uuid", FieldKind::Text,      EditBleMasterDataNotifyUUID,    "BLE master notify UUID"},
    {"ble_master_write_uuid",  FieldKind::Text,      EditBleMasterDataWriteUUID,     "BLE master write UUID"},
    {"mbind1",                 FieldKind::Text,      EditMBindAddress1,              "Multi-SPP bind address 1"},
    {"mbind2",                 FieldKind::Text,      EditMBindAddress2,              "Multi-SPP bind address 2"},
    {"mbind3",                 FieldKind::Text,      EditMBindAddress3,              "Multi-SPP bind address 3"},
    {"mbind4",                 FieldKind::Text,      EditMBindAddress4,              "Multi-SPP bind address 4"},
    {"mbind5",                 FieldKind::Text,      EditMBindAddress5,              "Multi-SPP bind address 5"},
};
// clang-format on

constexpr auto kFields = [] {
  std::array<Field, std::size(kRows)> fields{};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldRow& r = kRows[i];
    const Syntax syntax = r.kind == FieldKind::Text && r.control ? protocol::SyntaxOf(*r.control) : Syntax::Text;
    fields[i] = Field{r.key, r.kind, r.control, syntax, r.what};
  }
  return fields;
}();

// Text and Led fields name the control that holds them, in the kind the
// form's values are read from; the others are held by a group.
constexpr bool FieldsFit() {
  for (const Field& f : kFields) {
    const bool fits = f.kind == FieldKind::Text  ? f.control && design::HoldsText(design::KindOf(*f.control))
                      : f.kind == FieldKind::Led ? f.control && design::KindOf(*f.control) == design::ControlKind::CheckBox
                                                 : !f.control;
    if (!fits) return false;
  }
  return true;
}
static_assert(FieldsFit());

const Field* FieldOfKind(FieldKind kind) {
  for (const Field& f : kFields) {
    if (f.kind == kind) return &f;
  }
  return nullptr;
}

const Field* TextFieldOf(ControlId control) {
  for (const Field& f : kFields) {
    if (f.kind == FieldKind::Text && f.control == control) return &f;
  }
  return nullptr;
}

bool IsLinkModeButton(ControlId control) {
  for (const protocol::Code& c : protocol::LinkModeTable()) {
    if (c.control == control) return true;
  }
  return false;
}

// Every button a role is shown by: what any model reads back or writes.
const std::vector<ControlId>& RoleButtons() {
  static const std::vector<ControlId> buttons = [] {
    std::vector<ControlId> all;
    auto add = [&](ControlId id) {
      if (std::find(all.begin(), all.end(), id) == all.end()) all.push_back(id);
    };
    for (const protocol::ModelInfo& m : protocol::Catalogue()) {
      for (const protocol::Code& c : m.roleCodes) add(c.control);
      for (const protocol::WriteEntry& e : m.writeList) {
        if (e.kind != protocol::WriteEntry::Choice || e.checkBox) continue;
        for (const protocol::Code& c : e.choices) {
          if (!IsLinkModeButton(c.control)) add(c.control);
        }
      }
    }
    return all;
  }();
  return buttons;
}

std::vector<ControlId> LinkModeButtons() {
  std::vector<ControlId> out;
  for (const protocol::Code& c : protocol::LinkModeTable()) out.push_back(c.control);
  return out;
}


// A query's answers begin with "+", its key and ":", or, for a query that
// asks for a numbered set, the key, a number and ":".
bool Answers(std::string_view keyword, std::string_view key) {
  if (keyword.size() < key.size() + 2 || keyword[0] != '+' || keyword.substr(1, key.size()) != key) return false;
  std::string_view rest = keyword.substr(1 + key.size());
  while (rest.size() > 1 && std::isdigit(static_cast<unsigned char>(rest[0]))) rest.remove_prefix(1);
  return rest == ":";
}

std::string_view QueryKey(std::string_view query) {
  if (query.starts_with("AT+")) query.remove_prefix(3);
  if (query.ends_with("\r\n")) query.remove_suffix(2);
  if (query.ends_with("?")) query.remove_suffix(1);
  return query;
}

void AddOnce(std::vector<const Field*>& list, const Field* f) {
  if (f && std::find(list.begin(), list.end(), f) == list.end()) list.push_back(f);
}

void SortByTable(std::vector<const Field*>& list) {
  std::sort(list.begin(), list.end(), [](const Field* a, const Field* b) { return a < b; });
}

ModelFields Work(const protocol::ModelInfo& model) {
  ModelFields m;
  m.model = &model;
  for (const char* query : model.readList) {
    for (const Field* f : FieldsOfQuery(model, query)) AddOnce(m.readable, f);
  }
  for (const protocol::WriteEntry& e : model.writeList) {
    const Field* f = FieldOfEntry(e);
    AddOnce(m.writable, f);
    if (f && f->kind == FieldKind::Role) {
      for (const protocol::Code& c : e.choices) m.roles.push_back(ChoiceName(c.control));
    }
  }
  SortByTable(m.readable);
  SortByTable(m.writable);
  return m;
}

}  // namespace

const app::TForm1& DesignForm() {
  static const app::TForm1 form{app::Environment{}};
  return form;
}

std::span<const Field> Fields() { return kFields; }

const Field* FindField(std::string_view key) {
  for (const Field& f : kFields) {
    if (key == f.key) return &f;
  }
  return nullptr;
}

std::span<const ControlId> UartControls() { return design::kUartEdits; }

const std::vector<ControlId>& ChoiceButtons(const Field& field) {
  static const std::vector<ControlId> linkModes = LinkModeButtons();
  return field.kind == FieldKind::Role ? RoleButtons() : linkModes;
}

std::vector<std::string> Keys(const std::vector<const Field*>& fields) {
  std::vector<std::string> keys;
  for (const Field* f : fields) keys.emplace_back(f->key);
  return keys;
}

bool ModelFields::Reads(const Field& f) const { return std::find(readable.begin(), readable.end(), &f) != readable.end(); }
bool ModelFields::Writes(const Field& f) const { return std::find(writable.begin(), writable.end(), &f) != writable.end(); }

const ModelFields& FieldsOf(const protocol::ModelInfo& model) {
  static const std::vector<ModelFields> all = [] {
    std::vector<ModelFields> v;
    for (const protocol::ModelInfo& m : protocol::Catalogue()) v.push_back(Work(m));
    return v;
  }();
  for (const ModelFields& m : all) {
    if (m.model == &model) return m;
  }
  return all.front();  // every model is in the catalogue
}

const Field* FieldOfRow(const protocol::ReplyRow& row) {
  switch (row.rule) {
    case protocol::Rule::Text:
    case protocol::Rule::OneChar:
      return row.target ? TextFieldOf(*row.target) : nullptr;
    case protocol::Rule::Uart:
      return FieldOfKind(FieldKind::Uart);
    case protocol::Rule::Role:
      return FieldOfKind(FieldKind::Role);
    case protocol::Rule::LinkMode:
      return FieldOfKind(FieldKind::LinkMode);
    case protocol::Rule::Led:
      return FieldOfKind(FieldKind::Led);
    case protocol::Rule::None:
      return nullptr;
  }
  return nullptr;
}

const Field* FieldOfEntry(const protocol::WriteEntry& entry) {
  if (entry.kind == protocol::WriteEntry::Choice) {
    if (entry.checkBox) return FieldOfKind(FieldKind::Led);
    return FieldOfKind(IsLinkModeButton(entry.choices[0].control) ? FieldKind::LinkMode : FieldKind::Role);
  }
  std::vector<ControlId> controls;
  for (const protocol::Piece& p : entry.pieces) {
    if (p.kind != protocol::Piece::Fixed) controls.push_back(p.control);
  }
  if (controls.empty()) return nullptr;
  if (controls.size() == 1) return TextFieldOf(controls[0]);
  if (std::equal(controls.begin(), controls.end(), std::begin(design::kUartEdits), std::end(design::kUartEdits))) {
    return FieldOfKind(FieldKind::Uart);
  }
  return nullptr;
}

std::vector<const Field*> FieldsOfQuery(const protocol::ModelInfo& model, std::string_view query) {
  const std::string_view key = QueryKey(query);
  std::vector<const Field*> out;
  for (const protocol::ReplyRow& row : protocol::ReplyTable(model.dialect)) {
    if (Answers(row.keyword, key)) AddOnce(out, FieldOfRow(row));
  }
  return out;
}

bool WriteListEndsWithReset(const protocol::ModelInfo& model) {
  return !model.writeList.empty() && model.writeList.back().kind == protocol::WriteEntry::Pieces &&
         FieldOfEntry(model.writeList.back()) == nullptr;
}

std::string ChoiceName(std::string_view control) {
  for (std::string_view prefix : {"RadioButtonLinkMode", "RadioButton"}) {
    if (control.starts_with(prefix)) {
      control.remove_prefix(prefix.size());
      break;
    }
  }
  std::string name;
  for (char c : control) {
    if (std::isupper(static_cast<unsigned char>(c)) && !name.empty()) name += '_';
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

std::string ChoiceName(ControlId control) { return ChoiceName(design::NameOf(control)); }

std::vector<std::string> LinkModeNames() {
  std::vector<std::string> names;
  for (ControlId b : LinkModeButtons()) names.push_back(ChoiceName(b));
  return names;
}

std::size_t ValueLimit(ControlId control) { return protocol::ValueLimit(control); }

}  // namespace tw::cli
