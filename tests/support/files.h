// Whole files read and written, for what processes leave in them.
#pragma once

#include <string>

namespace tw::test {

// The file's bytes; empty when it is missing.
std::string ReadWhole(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

}  // namespace tw::test
