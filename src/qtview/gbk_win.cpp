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

QString FromGbkLines(std::string_view gbk) {
  QString s = FromGbk(gbk);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

std::string ToGbkLines(const QString& text) {
  QString s = text;
  // QTextDocument hands out paragraph and line separators, not '\n'.
  s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  s.replace(QChar::LineSeparator, QLatin1Char('\n'));
  s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return ToGbk(s);
}

}  // namespace tw::qt
