// Which controls each model offers, and each model's factory settings.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "design/control_id.h"
#include "protocol/catalogue.h"

namespace tw::panel {

inline constexpr std::size_t kModels = protocol::kModelNames.size();  // columns, in the selector's order

// A layout cell. The "if open" cells act only while the port is open; a
// closed port leaves the control as it is.
enum class Cell { On, Off, OnIfOpen, OffIfOpen };

struct LayoutRow {
  std::span<const design::ControlId> controls;  // switched together
  std::array<Cell, kModels> cells;
};

std::span<const LayoutRow> LayoutTable();
// The three rows that opening the port applies again.
const LayoutRow& ReadAllRow();
const LayoutRow& HidRow();
const LayoutRow& SppDataRow();
// The PIO command slots and the Multi-SPP tools, switched as whole groups.
std::span<const design::ControlId> PioCommandSet();
std::span<const design::ControlId> MultiSppSet();
bool PioCommandsOn(protocol::Model m);
bool MultiSppOn(protocol::Model m);

// ---- factory settings ----

// A text per model; nullptr leaves the field untouched.
struct DefaultText {
  design::ControlId control;
  std::array<const char*, kModels> text;
};
// A radio group with the button each model checks (none: none); every
// other button of the group is unchecked.
struct DefaultChoice {
  std::span<const design::ControlId> group;
  std::array<std::optional<design::ControlId>, kModels> checked;
};

// A default text goes into an edit; a default choice is a radio group and
// checks a button of its own group. Checked over the tables as they build.
constexpr bool DefaultsFit(std::span<const DefaultText> texts, std::span<const DefaultChoice> choices) {
  for (const DefaultText& t : texts) {
    if (!design::HoldsText(design::KindOf(t.control))) return false;
  }
  for (const DefaultChoice& c : choices) {
    if (!design::AllOfKind(c.group, design::ControlKind::RadioButton)) return false;
    for (const std::optional<design::ControlId>& checked : c.checked) {
      if (checked && std::find(c.group.begin(), c.group.end(), *checked) == c.group.end()) return false;
    }
  }
  return true;
}

std::span<const DefaultText> DefaultTexts();
std::span<const DefaultChoice> DefaultChoices();
// Every model's default turns the LED on.
inline constexpr bool kDefaultLed = true;

inline std::size_t Column(protocol::Model m) { return static_cast<std::size_t>(m); }

}  // namespace tw::panel
