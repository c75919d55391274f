// Line ends between the module's CRLF and the view's '\n', on top of the
// system's own GBK converter (gbk.cpp or gbk_win.cpp).
#include "qtview/gbk.h"

namespace tw::qt {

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
