// The console's hex text and the data commands of SPP and Multi-SPP: how the
// tools page turns what is typed into bytes and commands, with no form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw::tools {

// The bytes a hex text spells: pairs of digits, with or without spaces
// between pairs; a lone digit before a space gives nothing; any other
// character ends the parse; the very last character is never looked at.
std::vector<std::uint8_t> HexTextToBytes(std::string_view text);

// The header has two hex digits for the length: typing is held to this, but a
// text restored from the settings may be longer.
inline constexpr std::size_t kDataCommandBytes = 0xFF;

// "DATA=%02X,": the header of the single-link data command.
inline constexpr const char* kSppHeader = "DATA=%02X,";
// The Multi-SPP headers, one per channel in the selector's order.
std::span<const char* const> MultiSppHeaders();

// One data command (`format`'s header, then the piece) for each piece of at
// most kDataCommandBytes; a double-byte character or a line break never
// straddles two. Each is sent as one text, so the link takes it whole or not
// at all.
std::vector<std::string> DataCommands(const char* format, std::string_view text);

}  // namespace tw::tools
