// Where one UTF-8 character ends, for converters that replace what they
// cannot convert one character at a time.
#pragma once

#include <cstddef>
#include <string_view>

namespace tw::ui {

// The bytes of the character at the front of `in` (not empty), at least 1:
// a lead byte and the continuation bytes that follow it, up to the length
// the lead byte names. A lead byte whose sequence is cut short, or a byte
// that leads nothing, spoils only itself and the continuations it has, so
// the next character is read as itself.
std::size_t Utf8CharLength(std::string_view in);

}  // namespace tw::ui
