// The model keeps 8-bit GBK text; Qt keeps Unicode. These sit on the border.
#pragma once

#include <QString>
#include <memory>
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

// The GBK bytes one UTF-16 unit takes: 1 for ASCII and for what GBK cannot
// hold ('?'), 2 for a GBK character; a surrogate pair weighs 1 in all.
int GbkSizeOf(QChar c);

// For a stream that comes in pieces: a double-byte character split between
// two pieces comes out whole with the second.
class GbkStreamDecoder {
 public:
  GbkStreamDecoder();
  ~GbkStreamDecoder();
  GbkStreamDecoder(GbkStreamDecoder&&) noexcept;
  GbkStreamDecoder& operator=(GbkStreamDecoder&&) noexcept;
  QString Decode(std::string_view piece);

 private:
  struct State;  // the system's converter, or what is held back for the next piece
  std::unique_ptr<State> state_;
};

}  // namespace tw::qt
