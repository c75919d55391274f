// The module models and the words of their two command dialects: every
// query, set command, reply keyword, acknowledgement and code table, as
// constant data that the parser and the sequences read.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "design/control_id.h"
#include "link/reply_framer.h"

namespace tw::protocol {

enum class Model { QM31D, QM32D, QM31, QM32, RZT70, VX15, VX60 };

// The models' names, in Model's order (the selector's).
inline constexpr std::array<const char*, 7> kModelNames = {"QM-31D", "QM-32D", "QM-31", "QM-32",
                                                          "RZT-70", "VX-15",  "VX-60"};
constexpr const char* NameOf(Model m) { return kModelNames[static_cast<std::size_t>(m)]; }

// One code of a radio group: the code character (or the whole command when
// writing) and the radio button it stands for.
struct Code {
  const char* text;
  design::ControlId control;
};

// The ten role buttons the parser clears before it checks the decoded one,
// in the order it clears them (the two multi-connection roles are left).
std::span<const design::ControlId> RoleButtonsCleared();
// "+CMODE:" codes.
std::span<const Code> LinkModeTable();

// ---- replies ----

enum class Rule {
  Text,      // the rest of the reply becomes the target's text
  OneChar,   // only the byte after the keyword
  Role,      // role code at the byte after the keyword
  LinkMode,  // link-mode code
  Led,       // '1' checks, '0' unchecks, anything else leaves it
  Uart,      // "baud,stop,parity" into three edits
  None,      // an acknowledgement: nothing is set
};
enum class Then { Nothing, AdvanceRead, AdvanceWrite };

struct ReplyRow {
  const char* keyword;
  Rule rule;
  std::optional<design::ControlId> target;  // none for Role, LinkMode and None; the first of three for Uart
  Then then;
  // An acknowledgement that says the module did not take the setting; it
  // moves write-all on like any other, but the user must hear of it.
  bool refusal = false;
};

// Rows in the order they are tested.
std::span<const ReplyRow> ReplyTable(link::Dialect d);
// The bare dialect's 30 acknowledgements, in the order they are tested.
std::span<const char* const> BareAcknowledgements();

// The key a command asks about: "NAME" of "AT+NAME?\r\n" and of the bare
// "AT+ADDR"; a set command gives a key no reply answers ("NAME=x").
std::string_view QueryKey(std::string_view command);
// Whether a reply keyword answers a query's key: "+KEY:", or for a query
// that asks for a numbered set (VX-15's bind list), "+KEYn:".
bool Answers(std::string_view keyword, std::string_view key);
// The rows of the dialect's table that answer `command`, in table order;
// none for a set command.
std::vector<const ReplyRow*> RowsAnswering(link::Dialect d, std::string_view command);

// ---- write-all ----

struct Piece {
  enum Kind { Fixed, Value, Converted } kind;
  const char* text;           // Fixed: the text sent
  design::ControlId control;  // Value, Converted: the control whose text is sent
};

struct WriteEntry {
  enum Kind {
    Pieces,  // queued piece by piece
    Choice,  // the command of the first checked control, or nothing
  } kind;
  std::span<const Piece> pieces;
  std::span<const Code> choices;
  // A check box: `choices` then holds the command for checked first and
  // for unchecked second, and names the check box in both.
  bool checkBox = false;
};

// ---- the kinds of control the rows name ----
// Each is checked over the whole catalogue as it builds.

constexpr bool AreButtons(std::span<const Code> codes) {
  for (const Code& c : codes) {
    if (design::KindOf(c.control) != design::ControlKind::RadioButton) return false;
  }
  return true;
}

// A value goes into an edit, the LED into its check box; the other rules
// name no control.
constexpr bool TargetsFit(std::span<const ReplyRow> rows) {
  for (const ReplyRow& r : rows) {
    switch (r.rule) {
      case Rule::Text:
      case Rule::OneChar:
      case Rule::Uart:
        if (!r.target || !design::HoldsText(design::KindOf(*r.target))) return false;
        break;
      case Rule::Led:
        if (!r.target || design::KindOf(*r.target) != design::ControlKind::CheckBox) return false;
        break;
      case Rule::Role:
      case Rule::LinkMode:
      case Rule::None:
        if (r.target) return false;
        break;
    }
  }
  return true;
}

// A value is sent from an edit; a choice is a radio group, or one check box
// named by both of its commands.
constexpr bool EntriesFit(std::span<const WriteEntry> entries) {
  for (const WriteEntry& e : entries) {
    if (e.kind == WriteEntry::Pieces) {
      for (const Piece& p : e.pieces) {
        if (p.kind != Piece::Fixed && !design::HoldsText(design::KindOf(p.control))) return false;
      }
    } else if (e.checkBox) {
      if (e.choices.size() != 2 || e.choices[0].control != e.choices[1].control ||
          design::KindOf(e.choices[0].control) != design::ControlKind::CheckBox) {
        return false;
      }
    } else if (!AreButtons(e.choices)) {
      return false;
    }
  }
  return true;
}

// ---- the models ----

struct ModelInfo {
  Model model;
  const char* name;  // the selector's item text
  link::Dialect dialect;
  std::span<const Code> roleCodes;         // how "+ROLE:" codes read back
  std::span<const char* const> readList;   // read-all queries; none for a model that cannot be read
  std::span<const WriteEntry> writeList;   // write-all entries
};

// In the selector's item order.
std::span<const ModelInfo> Catalogue();
// The model whose name equals `text` exactly (case and whole text), or null.
const ModelInfo* FindModel(std::string_view text);
// The dialect the link frames by for a selector text: the model's, or CRLF
// when the text names no model.
link::Dialect DialectOf(std::string_view text);

// A bind address goes out with every ':' turned into ','. The conversion
// has room for 49 characters; a longer address is cut to its first 49.
inline constexpr std::size_t kConvertedAddressMax = 49;
// Parsed values have the same room.
inline constexpr std::size_t kValueMax = 49;

// The step of every read list that asks for the version: a reply without
// a keyword there is taken as the version.
inline constexpr unsigned kVersionStep = 3;

}  // namespace tw::protocol
