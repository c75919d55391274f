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

// The same, all or nothing: false, with `out` holding what came before,
// at the first character the other side cannot hold or input that is not
// text of its own side (a lead byte cut off at the end included).
bool GbkFromUtf8Exact(std::string_view utf8, std::string& gbk);
bool Utf8FromGbkExact(std::string_view gbk, std::string& utf8);

}  // namespace tw::ui
