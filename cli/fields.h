// The fields of a profile: one per setting, named for what it is, each held
// by one or more of the form's controls. Which fields a model reads and
// writes is worked out from the catalogue's read and write lists and the
// parser's reply table, so the profile can never claim what the sequences
// do not do.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_form.h"
#include "design/control_id.h"
#include "protocol/catalogue.h"
#include "protocol/field_rules.h"

namespace tw::cli {

enum class FieldKind {
  Text,      // one edit's text, as the module holds it
  Uart,      // rate, stop bit and parity: three edits, "115200,1,0"
  Role,      // the work-role radio buttons: the checked one, by name
  LinkMode,  // the link-mode radio buttons, by name
  Led,       // the LED check box: on or off
};

// What a Text field's value must look like; the other kinds check their
// own names and parts. The rules are the protocol's, shared with the window.
using Syntax = protocol::Syntax;

struct Field {
  const char* key;      // the profile's name for it
  FieldKind kind;
  std::optional<design::ControlId> control;  // Text and Led: the control that holds it
  Syntax syntax;         // Text: the control's, from the protocol's rules
  const char* what;     // a few words for `models`
};

// Every field, in the order a profile lists them.
std::span<const Field> Fields();
const Field* FindField(std::string_view key);
std::vector<std::string> Keys(const std::vector<const Field*>& fields);

// What one model's sequences do with the fields.
struct ModelFields {
  const protocol::ModelInfo* model = nullptr;
  std::vector<const Field*> readable;  // answered to read-all, in Fields() order
  std::vector<const Field*> writable;  // set by write-all, in Fields() order
  std::vector<std::string> roles;      // the role names write-all can send
  bool Reads(const Field& f) const;
  bool Writes(const Field& f) const;
};
const ModelFields& FieldsOf(const protocol::ModelInfo& model);

// The UART field's three edits, in the order of its value.
std::span<const design::ControlId> UartControls();
// The radio buttons of a Role or LinkMode field: every button any model
// reads a role back into or writes one from.
const std::vector<design::ControlId>& ChoiceButtons(const Field& field);

// The field a write-all entry sets; null for one that sets none (the reset).
const Field* FieldOfEntry(const protocol::WriteEntry& entry);
// The field a reply row fills; null for an acknowledgement.
const Field* FieldOfRow(const protocol::ReplyRow& row);
// The fields that the answers to a read-all query fill: VX-15's one bind
// query fills five.
std::vector<const Field*> FieldsOfQuery(const protocol::ModelInfo& model, std::string_view query);
// Whether the list ends with the module's restart (a command without a value).
bool WriteListEndsWithReset(const protocol::ModelInfo& model);

// A radio button as a profile names it: RadioButtonSppBleSlave is
// spp_ble_slave, RadioButtonLinkModeAnyDevice is any_device.
std::string ChoiceName(std::string_view control);
std::string ChoiceName(design::ControlId control);
std::vector<std::string> LinkModeNames();

// The form as designed, never shown and never opened: its lists (the rates
// a port can be set to) and its edits' limits are the window's own.
const app::TForm1& DesignForm();

// The longest value the field takes, in GBK bytes: the edit's own limit, or
// else what a reply can bring back (the parser keeps that many bytes).
std::size_t ValueLimit(design::ControlId control);

// The field's value as the form holds it (GBK); nothing when no radio
// button of its group is checked.
std::optional<std::string> ValueInForm(const app::TForm1& form, const Field& field);
// Puts a checked value (see CheckValue) into the form.
void PutInForm(app::TForm1& form, const Field& field, const std::string& value);
// Empties the field's controls: texts emptied, radio buttons unchecked. The
// LED check box has no empty state and keeps its own.
void ClearInForm(app::TForm1& form, const Field& field);

// Why `value` (GBK) cannot be written to the field on this model; empty
// when it can. A control character anywhere is refused: a CR would end the
// command early and start another one on the module.
std::string CheckValue(const ModelFields& model, const Field& field, const std::string& value);

// Text for a terminal or a one-line message: control characters as \xNN.
std::string Shown(std::string_view text);

}  // namespace tw::cli
