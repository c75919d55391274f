// The model keeps 8-bit GBK text; Qt keeps Unicode. These sit on the border.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace tw::qt {

// Bytes that are no GBK character come out as U+FFFD (or as the private-use
// code point the codec assigns, e.g. for 0xFF).
QString FromGbk(std::string_view gbk);
// Characters GBK cannot hold become '?'.
std::string ToGbk(const QString& text);

// Multi-line texts: the model holds CR LF per line break, as a Windows memo
// does; Qt's text widgets use '\n'. A lone CR or LF in the model also counts
// as a break.
QString FromGbkLines(std::string_view gbk);
std::string ToGbkLines(const QString& text);

}  // namespace tw::qt
