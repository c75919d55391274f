// Qt for Windows is built without ICU, and so without a GBK codec: the
// system's code page 936 converts instead. Whole text goes in one call; only
// text with a fault in it takes the careful way, one character at a time.
#include <windows.h>

#include "qtview/gbk.h"
#include "ui/gbk.h"

namespace tw::qt {
namespace {

constexpr UINT kGbk = 936;

}  // namespace

QString FromGbk(std::string_view gbk) {
  if (gbk.empty()) return {};
  const int n = ::MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, gbk.data(), int(gbk.size()), nullptr, 0);
  if (n > 0) {
    QString s(n, Qt::Uninitialized);
    ::MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, gbk.data(), int(gbk.size()),
                          reinterpret_cast<wchar_t*>(s.data()), n);
    return s;
  }
  return QString::fromStdString(ui::Utf8FromGbk(gbk));
}

std::string ToGbk(const QString& text) {
  if (text.isEmpty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
  BOOL defaulted = FALSE;
  const int n = ::WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide, int(text.size()), nullptr, 0, nullptr,
                                      &defaulted);
  if (n > 0 && !defaulted) {
    std::string bytes(std::size_t(n), '\0');
    ::WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide, int(text.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
  }
  return ui::GbkFromUtf8(text.toStdString());
}

int GbkSizeOf(QChar c) {
  if (c.unicode() < 0x80) return 1;
  // A pair becomes one '?': its first half carries the weight.
  if (c.isHighSurrogate()) return 1;
  if (c.isLowSurrogate()) return 0;
  const auto wide = static_cast<wchar_t>(c.unicode());
  char bytes[4];
  BOOL defaulted = FALSE;
  const int n = ::WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, sizeof bytes, nullptr, &defaulted);
  return n > 0 && !defaulted ? n : 1;
}

// Code page 936 keeps no state between calls: a lead byte at the end of a
// piece waits here for its partner in the next.
struct GbkStreamDecoder::State {
  std::string held;
};

GbkStreamDecoder::GbkStreamDecoder() : state_(std::make_unique<State>()) {}
GbkStreamDecoder::~GbkStreamDecoder() = default;
GbkStreamDecoder::GbkStreamDecoder(GbkStreamDecoder&&) noexcept = default;
GbkStreamDecoder& GbkStreamDecoder::operator=(GbkStreamDecoder&&) noexcept = default;

QString GbkStreamDecoder::Decode(std::string_view piece) {
  std::string bytes = std::move(state_->held);
  state_->held.clear();
  bytes.append(piece);
  // Walk the characters from the start: only that tells a lead byte at the
  // end from the second half of a pair.
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const bool lead = b >= 0x81 && b <= 0xFE;
    if (lead && i + 1 == bytes.size()) {
      state_->held = bytes.substr(i);
      bytes.resize(i);
      break;
    }
    i += lead ? 2 : 1;
  }
  return FromGbk(bytes);
}

}  // namespace tw::qt
