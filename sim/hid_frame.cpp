#include "sim/hid_frame.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "sim/module.h"

namespace tw::sim::hid {
namespace {

constexpr std::string_view kEndMarks{"\xCC\xBB", 2};
// Both marks at each end, the length and the kind: an empty text.
constexpr std::size_t kMinSize = 6;

unsigned Byte(std::string_view bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

// Little-endian, two's complement.
int Int16(std::string_view bytes, std::size_t i) {
  return static_cast<std::int16_t>(Byte(bytes, i) | Byte(bytes, i + 1) << 8);
}

std::string Hex(unsigned value, int digits) {
  char text[9];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string HexBytes(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) out += (i ? " " : "") + Hex(Byte(bytes, i), 2);
  return out;
}

std::string Malformed(std::string_view reason, std::string_view frame) {
  return "HID malformed frame: " + std::string(reason) + ": " + HexBytes(frame);
}

// Each decoder gets the payload after the report number.
std::string Text(std::string_view text) {
  return "HID text \"" + Printable(text) + "\" (" + std::to_string(text.size()) + " bytes)";
}

std::string Mouse(std::string_view p) {
  return "HID mouse buttons=" + Hex(Byte(p, 0), 2) + " x=" + std::to_string(Int16(p, 1)) +
         " y=" + std::to_string(Int16(p, 3)) + " wheel=" + std::to_string(Int16(p, 5));
}

std::string Keyboard(std::string_view p) {
  // p[1] is reserved.
  return "HID keyboard mod=" + Hex(Byte(p, 0), 2) + " keys=" + HexBytes(p.substr(2));
}

std::string Consumer(std::string_view p) {
  return "HID consumer word=" + Hex(Byte(p, 0) | Byte(p, 1) << 8, 4);
}

struct Kind {
  std::size_t size;  // of the whole frame; 0: any
  int report;        // the payload's first byte; -1: none
  std::string (*decode)(std::string_view payload);
};

// Indexed by the kind byte.
constexpr std::array<Kind, 4> kKinds{{
    {0, -1, Text},
    {14, 0x03, Mouse},
    {15, 0x01, Keyboard},
    {9, 0x02, Consumer},
}};

}  // namespace

// Resynchronisation: a frame takes exactly the bytes its length claims, even
// when it then turns out malformed, so the rest of a bad frame (text with
// CR LF, report bytes) never reaches the command parser, where it would draw
// an ERROR nobody asked for and spoil the command after it. A length too
// small to hold the marks tells nothing about where the frame ends: only the
// three header bytes go, and what follows is read afresh as a command or a
// new frame.
std::size_t FrameSize(std::string_view head) {
  std::size_t length = Byte(head, 2);
  return length < kMinSize ? kHeaderSize : length;
}

std::string Describe(std::string_view frame) {
  if (frame.size() < kMinSize) return Malformed("length 0x" + Hex(Byte(frame, 2), 2) + " below 6", frame);
  // Checked first: with the end in the wrong place nothing else means anything.
  if (!frame.ends_with(kEndMarks)) return Malformed("bad end marks", frame);
  unsigned kind = Byte(frame, 3);
  if (kind >= kKinds.size()) return Malformed("unknown kind " + std::to_string(kind), frame);
  const Kind& k = kKinds[kind];
  if (k.size != 0 && frame.size() != k.size)
    return Malformed("length 0x" + Hex(Byte(frame, 2), 2) + " does not fit kind " + std::to_string(kind), frame);
  std::string_view payload = frame.substr(4, frame.size() - kMinSize);
  if (k.report >= 0) {
    if (Byte(payload, 0) != static_cast<unsigned>(k.report))
      return Malformed("bad report number 0x" + Hex(Byte(payload, 0), 2), frame);
    payload.remove_prefix(1);
  }
  return k.decode(payload);
}

std::string Incomplete(std::string_view partial) { return Malformed("incomplete", partial); }

}  // namespace tw::sim::hid
