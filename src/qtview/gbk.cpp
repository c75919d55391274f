#include "qtview/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tw::qt {

QString FromGbk(std::string_view gbk) {
  if (gbk.empty()) return {};
  QStringDecoder dec("GBK", QStringConverter::Flag::Stateless);
  return dec.decode(QByteArrayView(gbk.data(), static_cast<qsizetype>(gbk.size())));
}

std::string ToGbk(const QString& text) {
  if (text.isEmpty()) return {};
  QStringEncoder enc("GBK", QStringConverter::Flag::Stateless);
  QByteArray bytes = enc.encode(text);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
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
