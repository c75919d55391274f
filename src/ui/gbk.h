// GBK (code page 936) <-> UTF-8 for the program's own literals and for
// tests. The view has its own converter for what it shows.
#pragma once

#include <string>
#include <string_view>

namespace tw::ui {

// Characters GBK cannot hold become '?'.
std::string GbkFromUtf8(std::string_view utf8);
// Bytes that are not GBK become U+FFFD.
std::string Utf8FromGbk(std::string_view gbk);

}  // namespace tw::ui
