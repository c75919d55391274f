// GBK through Windows' own code page 936, which is GBK with the euro at 0x80.
#include <windows.h>

#include "ui/gbk.h"
#include "ui/utf8.h"

namespace tw::ui {
namespace {

constexpr UINT kGbk = 936;

// One GBK character's bytes at the front of `in`: a lead byte 0x81..0xFE
// takes the next byte with it, anything else stands alone.
std::size_t CharLength(std::string_view in) {
  const auto b = static_cast<unsigned char>(in[0]);
  return b >= 0x81 && b <= 0xFE && in.size() >= 2 ? 2 : 1;
}

bool EndsInLoneLead(std::string_view gbk) {
  for (std::size_t i = 0; i < gbk.size();) {
    const std::size_t n = CharLength(gbk.substr(i));
    const auto b = static_cast<unsigned char>(gbk[i]);
    if (i + n == gbk.size()) return n == 1 && b >= 0x81 && b <= 0xFE;
    i += n;
  }
  return false;
}

bool ToWide(UINT codePage, std::string_view in, std::wstring& out) {
  out.clear();
  if (in.empty()) return true;
  const int n = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), int(in.size()), nullptr, 0);
  if (n <= 0) return false;
  out.resize(std::size_t(n));
  return ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), int(in.size()), out.data(), n) == n;
}

// Into GBK without best-fit guesses ("à" is not "a"): a character the code
// page lacks fails.
bool ToGbk(const std::wstring& in, std::string& out) {
  out.clear();
  if (in.empty()) return true;
  BOOL defaulted = FALSE;
  const int n = ::WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, in.data(), int(in.size()), nullptr, 0, nullptr,
                                      &defaulted);
  if (n <= 0 || defaulted) return false;
  out.resize(std::size_t(n));
  return ::WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, in.data(), int(in.size()), out.data(), n, nullptr,
                               &defaulted) == n &&
         !defaulted;
}

bool ToUtf8(const std::wstring& in, std::string& out) {
  out.clear();
  if (in.empty()) return true;
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, in.data(), int(in.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  out.resize(std::size_t(n));
  return ::WideCharToMultiByte(CP_UTF8, 0, in.data(), int(in.size()), out.data(), n, nullptr, nullptr) == n;
}

// Character by character, so that one that does not convert costs only
// itself, replaced as iconv's callers here replace it.
template <typename Step>
std::string EachChar(std::string_view in, std::size_t (*length)(std::string_view), Step convert,
                     std::string_view replacement) {
  std::string out, piece;
  out.reserve(in.size() * 2);
  while (!in.empty()) {
    const std::size_t n = length(in);
    if (convert(in.substr(0, n), piece)) {
      out += piece;
    } else {
      out += replacement;
    }
    in.remove_prefix(n);
  }
  return out;
}

bool OneUtf8ToGbk(std::string_view in, std::string& out) {
  std::wstring wide;
  return ToWide(CP_UTF8, in, wide) && ToGbk(wide, out);
}

bool OneGbkToUtf8(std::string_view in, std::string& out) {
  std::wstring wide;
  return ToWide(kGbk, in, wide) && ToUtf8(wide, out);
}

}  // namespace

std::string GbkFromUtf8(std::string_view utf8) { return EachChar(utf8, Utf8CharLength, OneUtf8ToGbk, "?"); }

std::string Utf8FromGbk(std::string_view gbk) {
  // A lead byte whose pair is no character stands for itself, and the byte
  // after it is looked at again, as iconv skips one byte.
  std::string out, piece;
  while (!gbk.empty()) {
    std::size_t n = CharLength(gbk);
    if (!OneGbkToUtf8(gbk.substr(0, n), piece)) {
      n = 1;
      piece = "\xEF\xBF\xBD";
    }
    out += piece;
    gbk.remove_prefix(n);
  }
  return out;
}

bool GbkFromUtf8Exact(std::string_view utf8, std::string& gbk) {
  std::wstring wide;
  gbk.clear();
  return ToWide(CP_UTF8, utf8, wide) && ToGbk(wide, gbk);
}

bool Utf8FromGbkExact(std::string_view gbk, std::string& utf8) {
  std::wstring wide;
  utf8.clear();
  // Code page 936 drops a lead byte cut off at the end without a word.
  if (EndsInLoneLead(gbk)) return false;
  return ToWide(kGbk, gbk, wide) && ToUtf8(wide, utf8);
}

}  // namespace tw::ui
