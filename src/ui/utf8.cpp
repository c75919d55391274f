#include "ui/utf8.h"

namespace tw::ui {

std::size_t Utf8CharLength(std::string_view in) {
  const auto lead = static_cast<unsigned char>(in[0]);
  const std::size_t named = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                            : lead >= 0xF0 && lead <= 0xF4                                    ? 4
                                                                                              : 1;
  std::size_t n = 1;
  while (n < named && n < in.size() && (static_cast<unsigned char>(in[n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace tw::ui
