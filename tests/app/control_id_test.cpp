// The ids the tables name controls by against the controls the form makes,
// and the kind checks the tables are built under against rows that break
// them.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "app/main_form.h"
#include "design/control_id.h"
#include "panel/panel_tables.h"
#include "protocol/catalogue.h"

namespace {

using tw::design::ControlId;
using tw::design::ControlKind;
using tw::design::IdOf;
using tw::design::kControlCount;
using tw::design::KindOf;
using tw::design::NameOf;

tw::ui::Kind UiKind(ControlKind k) {
  struct Pair {
    ControlKind design;
    tw::ui::Kind ui;
  };
  constexpr Pair kPairs[] = {
      {ControlKind::Label, tw::ui::Kind::Label},         {ControlKind::Edit, tw::ui::Kind::Edit},
      {ControlKind::Memo, tw::ui::Kind::Memo},           {ControlKind::RichEdit, tw::ui::Kind::RichEdit},
      {ControlKind::ComboBox, tw::ui::Kind::ComboBox},   {ControlKind::Button, tw::ui::Kind::Button},
      {ControlKind::RadioButton, tw::ui::Kind::RadioButton}, {ControlKind::CheckBox, tw::ui::Kind::CheckBox},
      {ControlKind::GroupBox, tw::ui::Kind::GroupBox},   {ControlKind::Image, tw::ui::Kind::Image},
  };
  for (const Pair& p : kPairs) {
    if (p.design == k) return p.ui;
  }
  return tw::ui::Kind::Form;
}

TEST(ControlIds, EachIdIsTheMadeControlOfItsNameAndKind) {
  const tw::app::TForm1 form{tw::app::Environment{}};
  for (std::size_t i = 0; i < kControlCount; ++i) {
    const auto id = static_cast<ControlId>(i);
    SCOPED_TRACE(NameOf(id));
    EXPECT_EQ(IdOf(NameOf(id)), id);  // names are unique, so each leads back to its own id
    EXPECT_EQ(&form.At(id), form.Find(NameOf(id)));
    EXPECT_EQ(form.At(id).GetKind(), UiKind(KindOf(id)));
  }
  // And nothing is made that no id names.
  std::size_t made = 0;
  for (const tw::ui::Control* c : form.All()) {
    if (c == &form) continue;
    ++made;
    EXPECT_TRUE(IdOf(c->Name())) << c->Name();
  }
  EXPECT_EQ(made, kControlCount);
  EXPECT_FALSE(IdOf("EditHidKey8Command"));
  EXPECT_FALSE(IdOf("editdevicename"));
}

// A group addressed by number holds control n at [n - 1], and every control
// of the design that has such a name.
TEST(ControlIds, NumberedGroupsHoldEveryNumberInOrder) {
  struct Group {
    std::span<const ControlId> ids;
    const char* prefix;
    const char* suffix;
  };
  const Group groups[] = {
      {tw::design::kPioCommandEdits, "EditHidKey", "Command"},
      {tw::design::kPioCommandLabels, "LabelHidKey", ""},
      {tw::design::kMultiSppAddressEdits, "EditMBindAddress", ""},
      {tw::design::kMultiSppAddressLabels, "LabelMBindAddress", ""},
  };
  for (const Group& g : groups) {
    SCOPED_TRACE(g.prefix);
    for (std::size_t n = 1; n <= g.ids.size(); ++n) {
      EXPECT_STREQ(NameOf(g.ids[n - 1]), (g.prefix + std::to_string(n) + g.suffix).c_str());
    }
    std::size_t numbered = 0;
    for (std::size_t n = 1; n <= 9; ++n) numbered += IdOf(g.prefix + std::to_string(n) + g.suffix).has_value();
    EXPECT_EQ(numbered, g.ids.size());
  }
}

// The checks the tables are built under refuse a row that names a control of
// the wrong kind, which a name in a string let through to run time.
namespace bad {
using tw::protocol::Code;
using tw::protocol::Piece;
using tw::protocol::ReplyRow;
using tw::protocol::Rule;
using tw::protocol::Then;
using tw::protocol::WriteEntry;
using enum ControlId;

constexpr ReplyRow kTextIntoButton[] = {{"+NAME:", Rule::Text, RadioButtonSppMaster, Then::AdvanceRead}};
constexpr ReplyRow kLedIntoEdit[] = {{"+LED:", Rule::Led, EditDeviceName, Then::AdvanceRead}};
constexpr ReplyRow kRoleWithTarget[] = {{"+ROLE:", Rule::Role, RadioButtonSppMaster, Then::AdvanceRead}};
constexpr ReplyRow kTextWithoutTarget[] = {{"+NAME:", Rule::Text, std::nullopt, Then::AdvanceRead}};

constexpr Code kRoleOnCheckBox[] = {{"AT+ROLE=0\r\n", RadioButtonSppMaster}, {"AT+ROLE=1\r\n", CheckBoxLedEnable}};
constexpr Code kLedOnTwoBoxes[] = {{"AT+LED=1\r\n", CheckBoxLedEnable}, {"AT+LED=0\r\n", CheckBoxCommandHex}};
constexpr Code kLedOnButton[] = {{"AT+LED=1\r\n", RadioButtonSppMaster}, {"AT+LED=0\r\n", RadioButtonSppMaster}};
constexpr Piece kValueOfLabel[] = {{Piece::Fixed, "AT+NAME=", {}}, {Piece::Value, nullptr, LabelDeviceName}};
constexpr WriteEntry kSetFromLabel[] = {{WriteEntry::Pieces, kValueOfLabel, {}}};
constexpr WriteEntry kChooseCheckBox[] = {{WriteEntry::Choice, {}, kRoleOnCheckBox}};
constexpr WriteEntry kLedBoxesDiffer[] = {{WriteEntry::Choice, {}, kLedOnTwoBoxes, true}};
constexpr WriteEntry kLedOnRadio[] = {{WriteEntry::Choice, {}, kLedOnButton, true}};

constexpr ControlId kButtons[] = {RadioButtonSppMaster, RadioButtonSppSlave};
constexpr ControlId kButtonsAndEdit[] = {RadioButtonSppMaster, EditDeviceName};
constexpr tw::panel::DefaultText kDefaultIntoButton[] = {{ButtonOpenPort, {}}};
constexpr tw::panel::DefaultChoice kGroupWithEdit[] = {{kButtonsAndEdit, {}}};
constexpr tw::panel::DefaultChoice kCheckedOutsideGroup[] = {{kButtons, {{RadioButtonHidSlave}}}};
}  // namespace bad

TEST(ControlIds, TableChecksRefuseARowNamingAControlOfTheWrongKind) {
  struct Case {
    const char* what;
    bool fits;
  };
  const Case cases[] = {
      {"Text reply into a radio button", tw::protocol::TargetsFit(bad::kTextIntoButton)},
      {"LED reply into an edit", tw::protocol::TargetsFit(bad::kLedIntoEdit)},
      {"role reply with a target", tw::protocol::TargetsFit(bad::kRoleWithTarget)},
      {"Text reply without a target", tw::protocol::TargetsFit(bad::kTextWithoutTarget)},
      {"role code on a check box", tw::protocol::AreButtons(bad::kRoleOnCheckBox)},
      {"value sent from a label", tw::protocol::EntriesFit(bad::kSetFromLabel)},
      {"radio choice holding a check box", tw::protocol::EntriesFit(bad::kChooseCheckBox)},
      {"LED commands naming two boxes", tw::protocol::EntriesFit(bad::kLedBoxesDiffer)},
      {"LED choice on a radio button", tw::protocol::EntriesFit(bad::kLedOnRadio)},
      {"default text into a button", tw::panel::DefaultsFit(bad::kDefaultIntoButton, {})},
      {"default group holding an edit", tw::panel::DefaultsFit({}, bad::kGroupWithEdit)},
      {"default checks a button outside its group", tw::panel::DefaultsFit({}, bad::kCheckedOutsideGroup)},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.fits) << c.what;
}

}  // namespace
