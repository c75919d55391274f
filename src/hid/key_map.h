#pragma once

#include <cstdint>
#include <span>

namespace tw::hid {

// A row's value: 0 does nothing; with neither flag below it is a usage of the keyboard usage page (0x07).
inline constexpr std::uint32_t kConsumerKey = 0x10000;  // low 16 bits: the key's bit in the consumer word
inline constexpr std::uint32_t kModifierKey = 0x20000;  // low 16 bits: the key's bit in the modifier byte

struct KeyMapRow {
  std::uint16_t vk;
  std::uint32_t value;
};

// The rows in table order; duplicates are kept, the first one wins.
std::span<const KeyMapRow> KeyMap();

// Only the low 16 bits of `vk` take part, so a code carrying flags above them still finds its row.
std::uint32_t LookupKeyMap(std::uint32_t vk);

}  // namespace tw::hid
