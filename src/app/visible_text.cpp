#include "app/visible_text.h"

namespace tw::app {
namespace {

bool Hidden(std::uint8_t b) { return (b < 0x20 && b != '\r' && b != '\n' && b != '\t') || b == 0x7F; }

}  // namespace

std::string VisibleText(const std::uint8_t* bytes, std::size_t length) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Nearly every block is plain text, and goes as one copy.
  std::size_t plain = 0;
  while (plain < length && !Hidden(bytes[plain])) ++plain;
  std::string out(reinterpret_cast<const char*>(bytes), plain);
  if (plain == length) return out;
  out.reserve(length + 8);
  bool inRun = false;
  for (std::size_t i = plain; i < length; ++i) {
    const std::uint8_t b = bytes[i];
    if (!Hidden(b)) {
      if (inRun) out += ']';
      inRun = false;
      out += static_cast<char>(b);
      continue;
    }
    out += inRun ? ' ' : '[';
    out += kHex[b >> 4];
    out += kHex[b & 15];
    inRun = true;
  }
  if (inRun) out += ']';
  return out;
}

}  // namespace tw::app
