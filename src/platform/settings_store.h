// The per-user settings: one file of named values, each a 32-bit integer
// or an 8-bit string, read and written like a registry key. Failures are
// exceptions whose messages name the value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tw::platform {

// $XDG_CONFIG_HOME/tarnwick/settings, or ~/.config/tarnwick/settings.
std::string DefaultSettingsPath();

class SettingsKey {
 public:
  // Opens the key at `path`. Without `create`, a missing file gives null.
  // With it, a key that cannot be created gives null too.
  static std::unique_ptr<SettingsKey> Open(const std::string& path, bool create);
  ~SettingsKey();  // closes: commits what was written

  // "Failed to get data for '%s'" when missing, "Invalid data type for '%s'"
  // when the value is a string.
  std::int32_t ReadInteger(const std::string& name) const;
  // Empty when missing; "Invalid data type for '%s'" when an integer.
  std::string ReadString(const std::string& name) const;
  // "Failed to set data for '%s'" when the store refuses.
  void WriteInteger(const std::string& name, std::int32_t value);
  void WriteString(const std::string& name, const std::string& value);
  // Makes the written values the file's content: the whole new file or, if
  // anything failed, the old one untouched. The destructor calls it.
  void Close();

  // The file's text form of a string value; any byte but zero survives.
  static std::string Escape(const std::string& bytes);
  static bool Unescape(const std::string& text, std::string& bytes);

 private:
  struct Value {
    std::string name;
    bool isInteger;
    std::int32_t integer;
    std::string text;
    bool written = false;  // in this opening's new file already
  };
  SettingsKey(std::string path, int tempFd, std::string tempPath);
  void Load();
  const Value* FindValue(const std::string& name) const;
  void Put(Value v);

  std::string path_;
  int tempFd_;  // -1 when opened for reading only
  std::string tempPath_;
  bool failed_ = false;
  std::vector<Value> values_;
};

}  // namespace tw::platform
