// HexTextToBytes on any text, as the console's memo may hold after a paste
// or a restore from the settings.
//
// Input: the text itself.
//
// Besides memory errors, a crash is: more bytes than the text has digit
// pairs, or bytes that do not read back the same from their own dump in the
// form the log shows ("%02X " each).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/data_commands.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tw::fuzz::Require;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::uint8_t> bytes = tw::tools::HexTextToBytes(text);
  Require(bytes.size() <= size / 2, "more bytes than digit pairs");

  std::string dump;
  char hex[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, "%02X ", b);
    dump += hex;
  }
  Require(tw::tools::HexTextToBytes(dump) == bytes, "the bytes do not read back from their dump");
  return 0;
}
