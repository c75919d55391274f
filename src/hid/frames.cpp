#include "hid/frames.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>

namespace tw::hid {
namespace {

constexpr std::uint8_t kReportNumberMouse = 0x03;
constexpr std::uint8_t kReportNumberKeyboard = 0x01;
constexpr std::uint8_t kReportNumberConsumer = 0x02;

template <class Bytes>
Frame Framed(FrameKind kind, const Bytes& payload) {
  Frame f;
  f.reserve(std::size(payload) + 6);
  for (std::uint8_t b : {std::uint8_t{0xCC}, std::uint8_t{0xAA}, static_cast<std::uint8_t>(std::size(payload) + 6),
                         static_cast<std::uint8_t>(kind)})
    f.push_back(b);
  for (auto b : payload) f.push_back(static_cast<std::uint8_t>(b));
  f.push_back(0xCC);
  f.push_back(0xBB);
  return f;
}

using Payload = std::initializer_list<std::uint8_t>;

std::uint8_t Low(std::int32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint8_t High(std::int32_t v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }

}  // namespace

Frame KeyboardTextFrame(std::string_view text) { return Framed(FrameKind::KeyboardText, text); }

Frame MouseReportFrame(std::uint8_t buttons, std::int16_t x, std::int16_t y, std::int16_t wheel) {
  return Framed(FrameKind::MouseReport,
                Payload{kReportNumberMouse, buttons, Low(x), High(x), Low(y), High(y), Low(wheel), High(wheel)});
}

Frame KeyboardReportFrame(const KeyboardState& k) {
  auto slot = [&](int i) { return static_cast<std::uint8_t>(k.keys[i] & 0xFF); };
  return Framed(FrameKind::KeyboardReport,
                Payload{kReportNumberKeyboard, k.modifiers, 0x00, slot(0), slot(1), slot(2), slot(3), slot(4), slot(5)});
}

Frame ConsumerReportFrame(std::uint16_t word) {
  return Framed(FrameKind::ConsumerReport, Payload{kReportNumberConsumer, Low(word), High(word)});
}

std::int16_t ScaleDelta(std::int16_t delta, double factor) {
  const double scaled = std::trunc(static_cast<double>(delta) * factor);
  return static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

}  // namespace tw::hid
