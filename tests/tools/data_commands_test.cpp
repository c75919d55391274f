// The console's hex text as the bytes it sends.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/data_commands.h"

using Bytes = std::vector<std::uint8_t>;

namespace {

TEST(HexTextToBytes, ReadsPairsAsTheConsoleDoes) {
  struct Case {
    std::string text;
    Bytes bytes;
  };
  std::string spaced, packed;
  Bytes spacedBytes, packedBytes;
  for (int i = 0; i < 85; ++i) {
    spaced += (i ? " " : "") + std::string("A") + char('0' + i % 10);
    spacedBytes.push_back(static_cast<std::uint8_t>(0xA0 + i % 10));
  }
  for (int i = 0; i < 127; ++i) {
    packed += "7f";
    packedBytes.push_back(0x7F);
  }
  packed += "1";  // 255 characters; the last is never looked at
  std::string restored;
  Bytes restoredBytes;
  for (int i = 0; i < 300; ++i) {
    restored += "0102";
    restoredBytes.push_back(1);
    restoredBytes.push_back(2);
  }
  restored += "x";
  const Case cases[] = {
      {"01 02 0a", {0x01, 0x02, 0x0A}},
      {"0102", {0x01, 0x02}},
      {"  41  42 ", {0x41, 0x42}},
      {"1 2", {}},
      {"ABC", {0xAB}},
      {"1 22", {0x22}},
      {"01 02\r\n03", {0x01, 0x02}},
      {"0G", {}},
      {"41 4G 42", {0x41}},
      {"41\t42", {0x41}},
      {"", {}},
      {"7", {}},
      {spaced, spacedBytes},
      {packed, packedBytes},
      {restored, restoredBytes},
  };
  ASSERT_EQ(spaced.size(), 254u);
  ASSERT_EQ(packed.size(), 255u);
  for (const Case& c : cases) EXPECT_EQ(tw::tools::HexTextToBytes(c.text), c.bytes) << c.text.substr(0, 40);
}

}  // namespace
