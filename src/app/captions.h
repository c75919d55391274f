// The captions of the two interface languages.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "design/control_id.h"

namespace tw::app {

enum class Language { English, Chinese };

struct CaptionRow {
  std::optional<design::ControlId> control;  // none: the window itself
  std::string english;  // GBK (plain ASCII)
  std::string chinese;  // GBK
  bool byState = false;  // one of two rows picked by the port or window state
  const std::string& In(Language l) const { return l == Language::English ? english : chinese; }
};

// Every caption the language switch sets, in the order it sets them: the
// port button's two rows first, the extend button's two rows last.
const std::vector<CaptionRow>& CaptionTable();

// Rows chosen by state, also used outside the switch.
const CaptionRow& PortButtonCaption(bool portOpen);
const CaptionRow& ExtendButtonCaption(bool extended);
// Texts chosen by language at the moment they are shown.
const CaptionRow& PortErrorText();
// A text the link refuses because its pending limit would be passed.
const CaptionRow& CommandTooLongText();
// What a sequence's own button reads while the sequence runs.
const CaptionRow& StopButtonCaption();
// The caption row of a control that the language switch sets; null for one
// it leaves alone.
const CaptionRow* CaptionOf(design::ControlId id);
// The version the window's title shows ("2.1.9" of "Tarnwick V2.1.9").
std::string ProgramVersion();

}  // namespace tw::app
