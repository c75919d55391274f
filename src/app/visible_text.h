// Received bytes as the traffic log keeps them. The log is text, and a
// module may send anything: a zero byte once ended its block there (the
// rest was lost from the log and from Save Log), other control bytes were
// kept but drawn as nothing. Every byte is kept now, in order, and a byte
// that text cannot show is written as the HEX view writes bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tw::app {

// The bytes, with each run of control bytes (below 0x20 and 0x7F) other
// than CR, LF and TAB written as "[00 1B]": two upper-case hex digits per
// byte, a space between, in brackets. Every other byte stays as it is, so
// GBK text around a run stays whole (no GBK byte is a control byte). The
// result holds no zero byte, so it passes through the log's C-string
// appends entire.
std::string VisibleText(const std::uint8_t* bytes, std::size_t length);

}  // namespace tw::app
