// The window's controls as names the compiler checks. Every table that
// points at a control (the catalogue, the panel, the captions, the settings,
// the command line's fields) holds a ControlId: a misspelt control is a build
// error, where a misspelt string was a null pointer at run time. The id's
// name is the control's name, the one the view and the settings file know it
// by.
//
// Made from field_set.inc alone, with nothing of the control model, so the
// layers below the form can name controls too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tw::design {

// What a control is, as designed; the control model has the same kinds.
enum class ControlKind { Label, Edit, Memo, RichEdit, ComboBox, Button, RadioButton, CheckBox, GroupBox, Image };

// One per control, in the list's order.
enum class ControlId : std::uint16_t {
#define CONTROL(Kind, Name, ...) Name,
#include "design/field_set.inc"
#undef CONTROL
};

inline constexpr const char* kControlNames[] = {
#define CONTROL(Kind, Name, ...) #Name,
#include "design/field_set.inc"
#undef CONTROL
};

inline constexpr ControlKind kControlKinds[] = {
#define CONTROL(Kind, Name, ...) ControlKind::Kind,
#include "design/field_set.inc"
#undef CONTROL
};

inline constexpr std::size_t kControlCount = std::size(kControlNames);
static_assert(std::size(kControlKinds) == kControlCount);

constexpr std::size_t Index(ControlId id) { return static_cast<std::size_t>(id); }
constexpr const char* NameOf(ControlId id) { return kControlNames[Index(id)]; }
constexpr ControlKind KindOf(ControlId id) { return kControlKinds[Index(id)]; }

// The control of that exact name; none for a name the design does not have
// (a name read from outside: a test, a script).
constexpr std::optional<ControlId> IdOf(std::string_view name) {
  for (std::size_t i = 0; i < kControlCount; ++i) {
    if (name == kControlNames[i]) return static_cast<ControlId>(i);
  }
  return std::nullopt;
}

// Edits and memos hold a text a person types; the other kinds show one.
constexpr bool HoldsText(ControlKind k) { return k == ControlKind::Edit || k == ControlKind::Memo; }
constexpr bool IsCheck(ControlKind k) { return k == ControlKind::RadioButton || k == ControlKind::CheckBox; }

constexpr bool AllOfKind(std::span<const ControlId> ids, ControlKind kind) {
  for (ControlId id : ids) {
    if (KindOf(id) != kind) return false;
  }
  return true;
}

// ---- the controls addressed by number ----

// The PIO HID command slots, slot n at [n - 1].
inline constexpr ControlId kPioCommandEdits[] = {
    ControlId::EditHidKey1Command, ControlId::EditHidKey2Command, ControlId::EditHidKey3Command,
    ControlId::EditHidKey4Command, ControlId::EditHidKey5Command, ControlId::EditHidKey6Command,
    ControlId::EditHidKey7Command,
};
inline constexpr ControlId kPioCommandLabels[] = {
    ControlId::LabelHidKey1, ControlId::LabelHidKey2, ControlId::LabelHidKey3, ControlId::LabelHidKey4,
    ControlId::LabelHidKey5, ControlId::LabelHidKey6, ControlId::LabelHidKey7,
};
static_assert(std::size(kPioCommandEdits) == 7 && AllOfKind(kPioCommandEdits, ControlKind::Edit));
static_assert(std::size(kPioCommandLabels) == 7 && AllOfKind(kPioCommandLabels, ControlKind::Label));

// The Multi-SPP bind addresses, address n at [n - 1].
inline constexpr ControlId kMultiSppAddressEdits[] = {
    ControlId::EditMBindAddress1, ControlId::EditMBindAddress2, ControlId::EditMBindAddress3,
    ControlId::EditMBindAddress4, ControlId::EditMBindAddress5,
};
inline constexpr ControlId kMultiSppAddressLabels[] = {
    ControlId::LabelMBindAddress1, ControlId::LabelMBindAddress2, ControlId::LabelMBindAddress3,
    ControlId::LabelMBindAddress4, ControlId::LabelMBindAddress5,
};
static_assert(std::size(kMultiSppAddressEdits) == 5 && AllOfKind(kMultiSppAddressEdits, ControlKind::Edit));
static_assert(std::size(kMultiSppAddressLabels) == 5 && AllOfKind(kMultiSppAddressLabels, ControlKind::Label));

// The work-role group, in the design's order.
inline constexpr ControlId kRoleButtons[] = {
    ControlId::RadioButtonSppMaster,      ControlId::RadioButtonSppSlave,       ControlId::RadioButtonSppLoopback,
    ControlId::RadioButtonBleSlave,       ControlId::RadioButtonBleMaster,      ControlId::RadioButtonSppBleSlave,
    ControlId::RadioButtonSppBleBridge,   ControlId::RadioButtonHidBridge,      ControlId::RadioButtonSppMasterMulti,
    ControlId::RadioButtonSppSlaveMulti,  ControlId::RadioButtonSppBleHidSlave, ControlId::RadioButtonHidSlave,
};
static_assert(std::size(kRoleButtons) == 12 && AllOfKind(kRoleButtons, ControlKind::RadioButton));

// The link-mode group: code n at [n].
inline constexpr ControlId kLinkModeButtons[] = {
    ControlId::RadioButtonLinkModeBindDevice, ControlId::RadioButtonLinkModeAnyDevice,
    ControlId::RadioButtonLinkModeLoopback,
};
static_assert(std::size(kLinkModeButtons) == 3 && AllOfKind(kLinkModeButtons, ControlKind::RadioButton));

// The UART value's three edits, in the order of "rate,stop bit,parity".
inline constexpr ControlId kUartEdits[] = {ControlId::EditUartBaudrate, ControlId::EditUartStopBit,
                                           ControlId::EditUartParityBit};
static_assert(AllOfKind(kUartEdits, ControlKind::Edit));

}  // namespace tw::design
