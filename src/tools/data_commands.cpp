#include "tools/data_commands.h"

#include <cstdio>

#include "ui/controls.h"

namespace tw::tools {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "DATA=%02X," and its kin: the data's length in bytes, a line break
// counting as its CR LF.
std::string Header(const char* format, std::size_t length) {
  char header[32];
  std::snprintf(header, sizeof header, format, static_cast<unsigned>(length));
  return header;
}

constexpr const char* kChannelHeaders[] = {"SPP[0]=%02X,", "SPP[1]=%02X,", "SPP[2]=%02X,",
                                           "SPP[3]=%02X,", "SPP[4]=%02X,", "SPP[5]=%02X,"};

}  // namespace

std::vector<std::uint8_t> HexTextToBytes(std::string_view text) {
  // Grows with the text: a text restored from the settings may be longer
  // than anyone can type.
  std::vector<std::uint8_t> out;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i + 1 < n) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    int high = HexDigit(text[i]);
    if (high < 0) break;
    ++i;
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    int low = HexDigit(text[i]);
    if (low < 0) break;
    ++i;
    out.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return out;
}

std::span<const char* const> MultiSppHeaders() { return kChannelHeaders; }

std::vector<std::string> DataCommands(const char* format, std::string_view text) {
  std::vector<std::string> commands;
  do {
    const std::string_view piece = ui::GbkBytePrefix(text, kDataCommandBytes);
    commands.push_back(Header(format, piece.size()) + std::string(piece));
    text.remove_prefix(piece.size());
  } while (!text.empty());
  return commands;
}

}  // namespace tw::tools
