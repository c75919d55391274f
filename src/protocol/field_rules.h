// The values a module may be sent: what each field's text must look like,
// how long it may be, and the UART's three parts. The window's Write All and
// the command-line profile both check by these rules, so a value one takes
// the other takes too. Values are GBK bytes, as the form holds them.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "design/control_id.h"
#include "design/designed.h"
#include "protocol/catalogue.h"

namespace tw::protocol {

// What a value sent from one edit must look like.
enum class Syntax {
  Text,      // anything printable
  Digits,    // decimal digits (a PIN)
  Hex,       // hex digits (class of device, inquiry access code)
  Address,   // NAP:UAP:LAP in hex, colons or commas between
  Numbers,   // three decimal numbers and commas (inquiry access mode)
  Uuid,      // 4 or 32 hex digits, or the 36-character form with dashes
  BaudCode,  // one digit: the bare models' rate code
  Parity,    // the bare models' parity letter
};

struct ValueSyntax {
  design::ControlId control;
  Syntax syntax;
};
// The edits whose value is more than text. The UART edits' rows hold when a
// bare model sends each alone; the CRLF models send the three together,
// checked by CheckUart instead.
inline constexpr ValueSyntax kValueSyntax[] = {
    {design::ControlId::EditPinCode, Syntax::Digits},
    {design::ControlId::EditClassOfDevice, Syntax::Hex},
    {design::ControlId::EditInquiryCode, Syntax::Hex},
    {design::ControlId::EditBindAddress, Syntax::Address},
    {design::ControlId::EditInquiryAccessMode, Syntax::Numbers},
    {design::ControlId::EditUartBaudrate, Syntax::BaudCode},
    {design::ControlId::EditUartParityBit, Syntax::Parity},
    {design::ControlId::EditBleSlaveAdvUUID, Syntax::Uuid},
    {design::ControlId::EditBleSlaveServiceUUID, Syntax::Uuid},
    {design::ControlId::EditBleSlaveDataNotifyUUID, Syntax::Uuid},
    {design::ControlId::EditBleSlaveDataWriteUUID, Syntax::Uuid},
    {design::ControlId::EditBleMasterScanUUID, Syntax::Uuid},
    {design::ControlId::EditBleMasterServiceUUID, Syntax::Uuid},
    {design::ControlId::EditBleMasterDataNotifyUUID, Syntax::Uuid},
    {design::ControlId::EditBleMasterDataWriteUUID, Syntax::Uuid},
    {design::ControlId::EditMBindAddress1, Syntax::Address},
    {design::ControlId::EditMBindAddress2, Syntax::Address},
    {design::ControlId::EditMBindAddress3, Syntax::Address},
    {design::ControlId::EditMBindAddress4, Syntax::Address},
    {design::ControlId::EditMBindAddress5, Syntax::Address},
};

constexpr Syntax SyntaxOf(design::ControlId control) {
  for (const ValueSyntax& v : kValueSyntax) {
    if (v.control == control) return v.syntax;
  }
  return Syntax::Text;
}

// What a syntax takes, as a message puts it ("is not digits, for example
// 1234"); UTF-8.
struct Expected {
  const char* english;
  const char* chinese;
};
const Expected& ExpectedOf(Syntax syntax);

// The longest value the control's edit takes, in GBK bytes: the edit's own
// limit, or else what a reply can bring back (the parser keeps that many).
constexpr std::size_t ValueLimit(design::ControlId control) {
  const int designed = design::DesignOf(control).maxLength;
  return designed > 0 ? static_cast<std::size_t>(designed) : kValueMax;
}

// The rates the port list offers, in its order: a module set to any other
// could not be spoken to again.
constexpr std::span<const std::string_view> PortRates() {
  return design::DesignOf(design::ControlId::ComboBoxBaudrate).items.View();
}

// A control character anywhere is refused: a CR would end the command early
// and start another one on the module.
constexpr bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

// Why a value cannot be sent, or nothing wrong.
struct ValueFault {
  enum class Kind {
    None,
    ControlCharacter,  // `character` at `at`
    TooLong,           // `length` bytes, `limit` at most
    NotSyntax,         // not what `syntax` takes
    Rate,              // the UART rate is not one of PortRates()
    StopBit,           // the UART stop bit is not 0 or 1
    Parity,            // the UART parity is not 0, 1 or 2
  };
  Kind kind = Kind::None;
  design::ControlId control{};  // the edit whose text is wrong
  std::size_t part = 0;         // CheckUart: which of the three, from 0
  char character = 0;
  std::size_t at = 0;
  std::size_t length = 0, limit = 0;
  Syntax syntax = Syntax::Text;
  explicit operator bool() const { return kind != Kind::None; }
};

// `s` split at every one of the separators: n separators give n + 1 parts.
std::vector<std::string_view> SplitAt(std::string_view s, std::string_view separators);

// The text of one edit, sent alone: control characters, then its length,
// then its syntax. An empty value is not these rules' matter: it is checked
// as the syntax says (a PIN of no digits is wrong, a name of no text is not).
ValueFault CheckText(design::ControlId control, std::string_view value);
// The UART's rate, stop bit and parity, in the order of design::kUartEdits:
// each part's control characters and length, then the rate, the stop bit and
// the parity codes.
ValueFault CheckUart(std::span<const std::string_view, 3> parts);

}  // namespace tw::protocol
