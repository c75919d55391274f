#include "hid/frames.h"

#include <algorithm>
#include <cmath>

namespace tw::hid {
namespace {

constexpr std::uint8_t kReportNumberMouse = 0x03;
constexpr std::uint8_t kReportNumberKeyboard = 0x01;
constexpr std::uint8_t kReportNumberConsumer = 0x02;

Frame Framed(FrameKind kind, std::initializer_list<std::uint8_t> payload) {
  Frame f{0xCC, 0xAA, static_cast<std::uint8_t>(payload.size() + 6), static_cast<std::uint8_t>(kind)};
  f.insert(f.end(), payload);
  f.push_back(0xCC);
  f.push_back(0xBB);
  return f;
}

std::uint8_t Low(std::int32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint8_t High(std::int32_t v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }

bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

}  // namespace

Frame KeyboardTextFrame(std::string_view text) {
  Frame f{0xCC, 0xAA, static_cast<std::uint8_t>(text.size() + 6), static_cast<std::uint8_t>(FrameKind::KeyboardText)};
  f.insert(f.end(), text.begin(), text.end());
  f.push_back(0xCC);
  f.push_back(0xBB);
  return f;
}

std::vector<Frame> KeyboardTextFrames(std::string_view text) {
  std::vector<Frame> frames;
  do {
    // Walk whole characters so a double-byte one never straddles two frames.
    std::size_t take = 0;
    while (take < text.size()) {
      const std::size_t width = IsGbkLead(static_cast<unsigned char>(text[take])) && take + 1 < text.size() ? 2 : 1;
      if (take + width > kMaxTextPayload) break;
      take += width;
    }
    frames.push_back(KeyboardTextFrame(text.substr(0, take)));
    text.remove_prefix(take);
  } while (!text.empty());
  return frames;
}

Frame MouseReportFrame(std::uint8_t buttons, std::int16_t x, std::int16_t y, std::int16_t wheel) {
  return Framed(FrameKind::MouseReport,
                {kReportNumberMouse, buttons, Low(x), High(x), Low(y), High(y), Low(wheel), High(wheel)});
}

Frame KeyboardReportFrame(const KeyboardState& k) {
  auto slot = [&](int i) { return static_cast<std::uint8_t>(k.keys[i] & 0xFF); };
  return Framed(FrameKind::KeyboardReport,
                {kReportNumberKeyboard, k.modifiers, 0x00, slot(0), slot(1), slot(2), slot(3), slot(4), slot(5)});
}

Frame ConsumerReportFrame(std::uint16_t word) {
  return Framed(FrameKind::ConsumerReport, {kReportNumberConsumer, Low(word), High(word)});
}

std::int16_t ScaleDelta(std::int16_t delta, double factor) {
  const double scaled = std::trunc(static_cast<double>(delta) * factor);
  return static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

}  // namespace tw::hid
