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
  // Opens the key at `path`. Without `create`, a file that is missing or
  // cannot be read (no permission, not a plain file) gives null. With it, a
  // key that cannot be created gives null too.
  static std::unique_ptr<SettingsKey> Open(const std::string& path, bool create);
  ~SettingsKey();  // closes without a message: commits what was written

  // "Failed to get data for '%s'" when missing, "Invalid data type for '%s'"
  // when the value is anything but an integer: a string, a value of an unknown
  // type, or digits that are no 32-bit integer.
  std::int32_t ReadInteger(const std::string& name) const;
  // Empty when missing; "Invalid data type for '%s'" when it is anything but a
  // string: an integer, a value of an unknown type, or a broken escape.
  std::string ReadString(const std::string& name) const;
  // "Failed to set data for '%s'" when the store refuses.
  void WriteInteger(const std::string& name, std::int32_t value);
  void WriteString(const std::string& name, const std::string& value);
  // Makes the written values the file's content: the whole new file or, if
  // anything failed, the old one untouched. When the new file cannot be made
  // the file (a folder in its place, say) and no write has said so yet, none
  // of the values was stored: "Failed to set data for '%s'" with the first.
  void Close();

  // The file's text form of a string value; any byte but zero survives.
  static std::string Escape(const std::string& bytes);
  static bool Unescape(const std::string& text, std::string& bytes);

 private:
  enum class Type { Integer, String, Invalid };
  struct Value {
    std::string name;
    Type type;
    std::int32_t integer;
    std::string text;  // Invalid: the line as the file held it
    bool written = false;  // in this opening's new file already
  };
  SettingsKey(std::string path, int tempFd, std::string tempPath);
  static std::string LineOf(const Value& v);
  void Parse(const std::string& content);
  const Value* FindValue(const std::string& name) const;
  void Put(Value v);
  // False when anything failed: the old file stays.
  bool Commit();

  std::string path_;
  int tempFd_;  // -1 when opened for reading only or closed
  std::string tempPath_;
  bool failed_ = false;
  std::string firstWritten_;
  std::vector<Value> values_;
};

}  // namespace tw::platform
