#include "hid/key_map.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>

namespace tw::hid {
namespace {

struct Range {
  const char* what;
  std::uint16_t firstVk;
  int count;
  std::uint32_t firstUsage;
};

// Keys whose usages run in step with their codes.
TEST(KeyMap, RuleRowsFollowTheirRules) {
  const Range ranges[] = {
      {"letters A-Z", 0x41, 26, 0x04},
      {"digits 1-9", 0x31, 9, 0x1E},
      {"F1-F12", 0x70, 12, 0x3A},
      {"keypad 1-9", 0x61, 9, 0x59},
  };
  for (const Range& r : ranges) {
    for (int i = 0; i < r.count; ++i) {
      EXPECT_EQ(LookupKeyMap(r.firstVk + i), r.firstUsage + i) << r.what << ", vk 0x" << std::hex << r.firstVk + i;
    }
  }
  EXPECT_EQ(LookupKeyMap(0x30), 0x27u) << "digit 0 comes after 9";
  EXPECT_EQ(LookupKeyMap(0x60), 0x62u) << "keypad 0 comes after keypad 9";
}

TEST(KeyMap, OtherRows) {
  const KeyMapRow cases[] = {
      {0x08, 0x2A},      {0x09, 0x2B},      {0x0D, 0x28},      {0x14, 0x39},      {0x1B, 0x29},
      {0x20, 0x2C},      {0x21, 0x4B},      {0x22, 0x4E},      {0x23, 0x4D},      {0x24, 0x4A},
      {0x27, 0x4F},      {0x28, 0x51},      {0x2C, 0x46},      {0x2E, 0x4C},      {0x5D, 0x65},
      {0x6A, 0x55},      {0x6C, 0x64},      {0x6E, 0x63},      {0x6F, 0x54},      {0x90, 0x53},
      {0x91, 0x47},      {0xBA, 0x33},      {0xBB, 0x2E},      {0xC0, 0x35},      {0xDC, 0x31},
      {0xDE, 0x34},      {0xE2, 0x31},      {0xA2, 0x20001},   {0xA0, 0x20002},   {0xA5, 0x20040},
      {0x5B, 0x20080},   {0x5C, 0x20008},   {0xAF, 0x10001},   {0xAD, 0x10040},   {0xB3, 0x10080},
      {0xB2, 0x10400},   {0xA6, 0x12000},   {0xAA, 0x18000},
  };
  for (const KeyMapRow& c : cases) EXPECT_EQ(LookupKeyMap(c.vk), c.value) << "vk 0x" << std::hex << c.vk;
}

// A zero row must exist and still give 0, the same as a code with no row at all.
TEST(KeyMap, ZeroRowsAndUnknownCodesGiveZero) {
  const std::uint16_t zeroRows[] = {0x0C, 0x10, 0x11, 0x12, 0x13, 0x29, 0x2A, 0x2B, 0x2F, 0x5F, 0x7C, 0x7D, 0x7E, 0x7F,
                                    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0xA8, 0xAB, 0xB5, 0xB5, 0xB6};
  static_assert(std::size(zeroRows) == 27);
  std::map<std::uint16_t, int> zeroCount;
  for (const KeyMapRow& row : KeyMap()) {
    if (row.value == 0) ++zeroCount[row.vk];
  }
  std::map<std::uint16_t, int> expected;
  for (std::uint16_t vk : zeroRows) {
    ++expected[vk];
    EXPECT_EQ(LookupKeyMap(vk), 0u) << "vk 0x" << std::hex << vk;
  }
  EXPECT_EQ(zeroCount, expected);
  EXPECT_EQ(KeyMap().size(), 144u);

  for (std::uint32_t vk : {0x00u, 0x07u, 0x5Eu, 0xB7u, 0xFFu, 0xFFFFu}) {
    EXPECT_EQ(LookupKeyMap(vk), 0u) << "vk 0x" << std::hex << vk;
  }
}

TEST(KeyMap, OnlyTheLow16BitsOfTheCodeCount) {
  EXPECT_EQ(LookupKeyMap(0x10041), 0x04u);
  EXPECT_EQ(LookupKeyMap(0xFFFF0020), 0x2Cu);
  EXPECT_EQ(LookupKeyMap(0x8000005B), 0x20080u);
  EXPECT_EQ(LookupKeyMap(0x100B7), 0u);
}

// First match wins, so a second row for a code could only hide a different value.
TEST(KeyMap, RowsForTheSameCodeAgree) {
  std::map<std::uint16_t, std::uint32_t> first;
  for (const KeyMapRow& row : KeyMap()) {
    const auto [it, inserted] = first.emplace(row.vk, row.value);
    EXPECT_EQ(it->second, row.value) << "vk 0x" << std::hex << row.vk;
  }
}

// The report builder ORs modifier and consumer bits together, so each row must carry exactly one bit of its own.
TEST(KeyMap, ValuesAreWellFormed) {
  std::uint32_t modifierBits = 0, consumerBits = 0;
  for (const KeyMapRow& row : KeyMap()) {
    SCOPED_TRACE(testing::Message() << "vk 0x" << std::hex << row.vk << " value 0x" << row.value);
    if (row.value == 0) continue;
    const std::uint32_t code = row.value & 0xFFFF;
    switch (row.value & ~0xFFFFu) {
      case kModifierKey:
        EXPECT_EQ(std::popcount(code), 1);
        EXPECT_LE(code, 0x80u);
        EXPECT_EQ(modifierBits & code, 0u) << "modifier bit used twice";
        modifierBits |= code;
        break;
      case kConsumerKey:
        EXPECT_EQ(std::popcount(code), 1);
        EXPECT_EQ(code & 0x0830u, 0u) << "bits 0x0010, 0x0020 and 0x0800 belong to no key";
        EXPECT_EQ(consumerBits & code, 0u) << "consumer bit used twice";
        consumerBits |= code;
        break;
      case 0:
        EXPECT_GE(code, 0x04u);
        EXPECT_LE(code, 0x65u);
        break;
      default:
        ADD_FAILURE() << "unknown flags";
    }
  }
  EXPECT_EQ(modifierBits, 0xFFu);
  EXPECT_EQ(consumerBits, 0xFFFFu & ~0x0830u);
}

}  // namespace
}  // namespace tw::hid
