// The binary frames that carry HID input to the module over the serial
// line, beside the AT commands: CC AA, total length, kind, payload, CC BB.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tw::hid {

using Frame = std::vector<std::uint8_t>;

enum class FrameKind : std::uint8_t { KeyboardText = 0, MouseReport = 1, KeyboardReport = 2, ConsumerReport = 3 };

// Mouse button byte.
inline constexpr std::uint8_t kLeftButton = 0x01;
inline constexpr std::uint8_t kRightButton = 0x02;
inline constexpr std::uint8_t kMiddleButton = 0x04;

// The soft-keyboard key's bit in the consumer word.
inline constexpr std::uint16_t kSoftKeyboardBit = 0x0020;

// The length byte counts the whole frame, so a text frame holds at most
// 255 - 6 bytes of text.
inline constexpr std::size_t kMaxTextPayload = 249;

// The keyboard as the module is told it: modifiers held, up to six keys
// held (usages, slot 1 first; 0 is a free slot) and the consumer keys held.
struct KeyboardState {
  std::uint8_t modifiers = 0;
  std::array<std::uint16_t, 6> keys{};
  std::uint16_t consumer = 0;
};

Frame KeyboardTextFrame(std::string_view text);  // text of at most kMaxTextPayload bytes
Frame MouseReportFrame(std::uint8_t buttons, std::int16_t x, std::int16_t y, std::int16_t wheel);
Frame KeyboardReportFrame(const KeyboardState& keyboard);
Frame ConsumerReportFrame(std::uint16_t word);

// A pointer movement scaled by `factor`, truncated toward zero and clamped to
// the 16-bit range: wrapping would turn a long movement around.
std::int16_t ScaleDelta(std::int16_t delta, double factor);

}  // namespace tw::hid
