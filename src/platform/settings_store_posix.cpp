#include "platform/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace tw::platform {

namespace {

constexpr char kHeader[] = "# Tarnwick settings: name=i:integer or name=s:string (\\xHH escapes)\n";

bool MakeDirs(const std::string& dir) {
  std::string path;
  std::stringstream parts(dir);
  std::string part;
  if (!dir.empty() && dir[0] == '/') path = "/";
  while (std::getline(parts, part, '/')) {
    if (part.empty()) continue;
    path += part + "/";
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool WriteAll(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The whole file, or false when there is none that can be read: missing, no
// permission, or not a plain file (a folder; a fifo or a device would block or
// never end, so they are not even read).
bool ReadWhole(const std::string& path, std::string& content) {
  content.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buffer[4096];
  while (ok) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok;
}

bool ParseInteger(const std::string& body, std::int32_t& value) {
  long long n = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), n);
  if (r.ec != std::errc() || r.ptr != body.data() + body.size() || n < INT32_MIN || n > INT32_MAX) return false;
  value = static_cast<std::int32_t>(n);
  return true;
}

}  // namespace

std::string DefaultSettingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.config";
  }
  return base + "/tarnwick/settings";
}

std::string SettingsKey::Escape(const std::string& bytes) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool SettingsKey::Unescape(const std::string& text, std::string& bytes) {
  bytes.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
      continue;
    }
    if (i + 4 > text.size() || text[i + 1] != 'x') return false;
    unsigned v = 0;
    auto r = std::from_chars(text.data() + i + 2, text.data() + i + 4, v, 16);
    if (r.ec != std::errc() || r.ptr != text.data() + i + 4 || v == 0) return false;
    bytes += static_cast<char>(v);
    i += 3;
  }
  return true;
}

std::unique_ptr<SettingsKey> SettingsKey::Open(const std::string& path, bool create) {
  std::string content;
  if (!create) {
    // A file that cannot be read is as good as none: nothing to restore, and
    // nothing to say about it at every start.
    if (!ReadWhole(path, content)) return nullptr;
    std::unique_ptr<SettingsKey> key(new SettingsKey(path, -1, {}));
    key->Parse(content);
    return key;
  }
  std::string dir = path.substr(0, path.find_last_of('/'));
  if (!MakeDirs(dir)) return nullptr;
  std::string temp = path + ".new";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::unique_ptr<SettingsKey> key(new SettingsKey(path, fd, temp));
  if (ReadWhole(path, content)) key->Parse(content);
  if (!WriteAll(fd, kHeader)) key->failed_ = true;
  return key;
}

SettingsKey::SettingsKey(std::string path, int tempFd, std::string tempPath)
    : path_(std::move(path)), tempFd_(tempFd), tempPath_(std::move(tempPath)) {}

SettingsKey::~SettingsKey() { Commit(); }

std::string SettingsKey::LineOf(const Value& v) {
  switch (v.type) {
    case Type::Integer:
      return v.name + "=i:" + std::to_string(v.integer) + "\n";
    case Type::String:
      return v.name + "=s:" + Escape(v.text) + "\n";
    case Type::Invalid:
      break;
  }
  return v.text + "\n";
}

void SettingsKey::Parse(const std::string& content) {
  std::stringstream in(content);
  std::string line;
  // Lines without a name hold no value; a file of nothing else is a key
  // without values. A named value whose type or data cannot be read is there
  // all the same: reading it is an error, not a miss.
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    Value v{line.substr(0, eq), Type::Invalid, 0, line};
    if (line.size() >= eq + 3 && line[eq + 2] == ':') {
      const char tag = line[eq + 1];
      const std::string body = line.substr(eq + 3);
      std::string text;
      if (tag == 'i' && ParseInteger(body, v.integer)) {
        v.type = Type::Integer;
        v.text.clear();
      } else if (tag == 's' && Unescape(body, text)) {
        v.type = Type::String;
        v.text = std::move(text);
      }
    }
    Put(std::move(v));
  }
}

const SettingsKey::Value* SettingsKey::FindValue(const std::string& name) const {
  for (const Value& v : values_) {
    if (v.name == name) return &v;
  }
  return nullptr;
}

void SettingsKey::Put(Value v) {
  for (Value& old : values_) {
    if (old.name == v.name) {
      old = std::move(v);
      return;
    }
  }
  values_.push_back(std::move(v));
}

std::int32_t SettingsKey::ReadInteger(const std::string& name) const {
  const Value* v = FindValue(name);
  if (!v) throw std::runtime_error("Failed to get data for '" + name + "'");
  if (v->type != Type::Integer) throw std::runtime_error("Invalid data type for '" + name + "'");
  return v->integer;
}

std::string SettingsKey::ReadString(const std::string& name) const {
  const Value* v = FindValue(name);
  if (!v) return {};
  if (v->type != Type::String) throw std::runtime_error("Invalid data type for '" + name + "'");
  return v->text;
}

void SettingsKey::WriteInteger(const std::string& name, std::int32_t value) {
  Value v{name, Type::Integer, value, {}, true};
  if (tempFd_ < 0 || failed_ || !WriteAll(tempFd_, LineOf(v))) {
    failed_ = true;
    throw std::runtime_error("Failed to set data for '" + name + "'");
  }
  if (firstWritten_.empty()) firstWritten_ = name;
  Put(std::move(v));
}

void SettingsKey::WriteString(const std::string& name, const std::string& value) {
  // A string ends at its first zero byte, as the store's strings do.
  Value v{name, Type::String, 0, value.substr(0, value.find('\0')), true};
  if (tempFd_ < 0 || failed_ || !WriteAll(tempFd_, LineOf(v))) {
    failed_ = true;
    throw std::runtime_error("Failed to set data for '" + name + "'");
  }
  if (firstWritten_.empty()) firstWritten_ = name;
  Put(std::move(v));
}

void SettingsKey::Close() {
  const bool reported = failed_;  // a refused write has said so already
  if (!Commit() && !reported && !firstWritten_.empty()) {
    throw std::runtime_error("Failed to set data for '" + firstWritten_ + "'");
  }
}

bool SettingsKey::Commit() {
  if (tempFd_ < 0) return true;
  int fd = tempFd_;
  tempFd_ = -1;
  bool ok = !failed_;
  // Values the file held that were not written again are kept.
  std::string rest;
  for (const Value& v : values_) {
    if (!v.written) rest += LineOf(v);
  }
  ok = ok && WriteAll(fd, rest) && fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(tempPath_.c_str(), path_.c_str()) == 0;
  if (!ok) {
    ::unlink(tempPath_.c_str());
    return false;
  }
  // Make the rename itself durable.
  std::string dir = path_.substr(0, path_.find_last_of('/'));
  int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d >= 0) {
    fsync(d);
    ::close(d);
  }
  return true;
}

}  // namespace tw::platform
