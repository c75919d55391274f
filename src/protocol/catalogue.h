// The module models and the words of their two command dialects: every
// query, set command, reply keyword, acknowledgement and code table, as
// constant data that the parser and the sequences read.
#pragma once

#include <span>
#include <string_view>

#include "link/reply_framer.h"

namespace tw::protocol {

enum class Model { QM31D, QM32D, QM31, QM32, RZT70, VX15, VX60 };

// One code of a radio group: the code character (or the whole command when
// writing) and the radio button it stands for.
struct Code {
  const char* text;
  const char* control;
};

// The ten role buttons the parser clears before it checks the decoded one,
// in the order it clears them (the two multi-connection roles are left).
std::span<const char* const> RoleButtonsCleared();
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
  const char* target;  // control name; the first of three for Uart
  Then then;
};

// Rows in the order they are tested.
std::span<const ReplyRow> ReplyTable(link::Dialect d);
// The bare dialect's 30 acknowledgements, in the order they are tested.
std::span<const char* const> BareAcknowledgements();

// ---- write-all ----

struct Piece {
  enum Kind { Fixed, Value, Converted } kind;
  const char* text;  // the fixed text, or the control whose text is sent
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

// ---- the models ----

struct ModelInfo {
  Model model;
  const char* name;  // the selector's item text
  link::Dialect dialect;
  std::span<const Code> roleCodes;         // how "+ROLE:" codes read back
  std::span<const char* const> readList;   // read-all queries; none for QM-32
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
