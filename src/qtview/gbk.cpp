#include "qtview/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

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

int GbkSizeOf(QChar c) {
  if (c.unicode() < 0x80) return 1;
  // A pair becomes one '?': its first half carries the weight.
  if (c.isHighSurrogate()) return 1;
  if (c.isLowSurrogate()) return 0;
  // One converter for every call: opening one per character would slow a long
  // paste down.
  thread_local QStringEncoder gbk("GBK", QStringConverter::Flag::Stateless);
  const QByteArray bytes = gbk.encode(QStringView(&c, 1));
  return std::max(1, static_cast<int>(bytes.size()));
}

struct GbkStreamDecoder::State {
  QStringDecoder decoder{"GBK"};
};

GbkStreamDecoder::GbkStreamDecoder() : state_(std::make_unique<State>()) {}
GbkStreamDecoder::~GbkStreamDecoder() = default;
GbkStreamDecoder::GbkStreamDecoder(GbkStreamDecoder&&) noexcept = default;
GbkStreamDecoder& GbkStreamDecoder::operator=(GbkStreamDecoder&&) noexcept = default;

QString GbkStreamDecoder::Decode(std::string_view piece) {
  return state_->decoder.decode(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
}

}  // namespace tw::qt
