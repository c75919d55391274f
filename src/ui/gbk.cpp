#include "ui/gbk.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace tw::ui {
namespace {

std::string Convert(std::string_view in, const char* to, const char* from, std::string_view replacement) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("GBK conversion is not available");
  std::string out;
  out.reserve(in.size() * 2);
  char buf[256];
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, dst - buf);
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // An unconvertible or truncated sequence: replace one byte (or one
      // UTF-8 character) and go on.
      size_t skip = 1;
      if (from[0] == 'U') {
        auto b = static_cast<unsigned char>(*src);
        skip = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (skip > left) skip = left;
      }
      out.append(replacement);
      src += skip;
      left -= skip;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string GbkFromUtf8(std::string_view utf8) { return Convert(utf8, "GBK", "UTF-8", "?"); }

std::string Utf8FromGbk(std::string_view gbk) { return Convert(gbk, "UTF-8", "GBK", "\xEF\xBF\xBD"); }

}  // namespace tw::ui
