#include "ui/gbk.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

#include "ui/utf8.h"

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
      const size_t skip = from[0] == 'U' ? Utf8CharLength(std::string_view(src, left)) : 1;
      out.append(replacement);
      src += skip;
      left -= skip;
    }
  }
  iconv_close(cd);
  return out;
}

bool ConvertStrict(const char* to, const char* from, std::string_view in, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.clear();
  char* next = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  bool ok = true;
  while (inLeft > 0) {
    char buffer[256];
    char* end = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t r = iconv(cd, &next, &inLeft, &end, &room);
    out.append(buffer, static_cast<std::size_t>(end - buffer));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      ok = false;  // EILSEQ: not text of the source, or none in the target; EINVAL: cut short
      break;
    }
  }
  iconv_close(cd);
  return ok;
}

}  // namespace

std::string GbkFromUtf8(std::string_view utf8) { return Convert(utf8, "GBK", "UTF-8", "?"); }

std::string Utf8FromGbk(std::string_view gbk) { return Convert(gbk, "UTF-8", "GBK", "\xEF\xBF\xBD"); }

bool GbkFromUtf8Exact(std::string_view utf8, std::string& gbk) { return ConvertStrict("GBK", "UTF-8", utf8, gbk); }

bool Utf8FromGbkExact(std::string_view gbk, std::string& utf8) { return ConvertStrict("UTF-8", "GBK", gbk, utf8); }

}  // namespace tw::ui
