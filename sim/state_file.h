// A module's settings as a text file a person can read and edit:
//
//   # tarnwick-sim QM-31D
//   name=QM-31D
//   pin=0386
//
// One "key=value" line per setting, keys as in the settings table. A
// backslash, CR and LF in a value are written \\, \r and \n so that every
// value stays on its line; other bytes (GBK names) are written as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/model.h"

namespace tw::sim {

std::string FormatState(const Values& values, std::string_view model);

// Takes the values of keys that `values` already holds; every other line
// that is neither blank nor a comment yields a warning.
void ParseState(std::string_view text, Values& values, std::vector<std::string>& warnings);

// A missing file loads nothing and is not an error: it is written later.
bool LoadState(const std::string& path, Values& values, std::vector<std::string>& warnings,
               std::string& error);
// Replaces the file in one step, so a reader never sees half of it.
bool SaveState(const std::string& path, const Values& values, std::string_view model,
               std::string& error);

}  // namespace tw::sim
