// A module's configuration as a text file that people keep in version
// control:
//
//   # read from /dev/ttyUSB0 at 9600 Bd
//   model=QM-31D
//   name=Kiosk 7
//   uart=115200,1,0
//
// One "key=value" line per field (blanks around both are dropped), "#" or
// ";" starting a comment, UTF-8 in the file and GBK in the form and on the
// wire. A field left out is not written: the module keeps its value.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/fields.h"

namespace tw::cli {

struct Setting {
  const Field* field;
  std::string value;  // GBK
  int line;
};

struct Profile {
  const protocol::ModelInfo* model = nullptr;
  std::vector<Setting> settings;  // in the order of the file
  const Setting* Find(const Field& field) const;
};

// Reads a profile and checks every line against its model: an unknown key,
// a field the model does not have or cannot write, a value the field does
// not take, a second model= line or none at all are errors, each said as
// "line N: ..." (no line for a missing model).
bool ParseProfile(std::string_view utf8, Profile& out, std::string& error);

// The profile text for values read from a module (GBK). Fields the model
// reads but cannot write, and `notes`, go in as comments.
std::string FormatProfile(const protocol::ModelInfo& model, const std::vector<std::pair<const Field*, std::string>>& values,
                          const std::vector<std::string>& notes);

// UTF-8 to GBK refusing what GBK cannot hold (and text that is no UTF-8),
// rather than turning it into question marks on the module.
bool GbkFromUtf8Strict(std::string_view utf8, std::string& gbk);
// And back, refusing bytes that are no GBK (a lone 0xFF, a character cut
// in half), rather than turning them into U+FFFD that GBK cannot hold.
bool Utf8FromGbkStrict(std::string_view gbk, std::string& utf8);

}  // namespace tw::cli
