#include "platform/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <fstream>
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

std::string Line(const std::string& name, bool isInteger, std::int32_t integer, const std::string& text) {
  return name + (isInteger ? "=i:" + std::to_string(integer) : "=s:" + SettingsKey::Escape(text)) + "\n";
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
  if (!create) {
    if (access(path.c_str(), F_OK) != 0) return nullptr;
    std::unique_ptr<SettingsKey> key(new SettingsKey(path, -1, {}));
    key->Load();
    return key;
  }
  std::string dir = path.substr(0, path.find_last_of('/'));
  if (!MakeDirs(dir)) return nullptr;
  std::string temp = path + ".new";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::unique_ptr<SettingsKey> key(new SettingsKey(path, fd, temp));
  key->Load();
  if (!WriteAll(fd, kHeader)) key->failed_ = true;
  return key;
}

SettingsKey::SettingsKey(std::string path, int tempFd, std::string tempPath)
    : path_(std::move(path)), tempFd_(tempFd), tempPath_(std::move(tempPath)) {}

SettingsKey::~SettingsKey() { Close(); }

void SettingsKey::Load() {
  std::ifstream in(path_, std::ios::binary);
  std::string line;
  // Lines that cannot be read hold no value; a file of nothing else is a key
  // without values.
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0 || line.size() < eq + 3 || line[eq + 2] != ':') continue;
    Value v{line.substr(0, eq), line[eq + 1] == 'i', 0, {}};
    std::string body = line.substr(eq + 3);
    if (v.isInteger) {
      long long n = 0;
      auto r = std::from_chars(body.data(), body.data() + body.size(), n);
      if (r.ec != std::errc() || r.ptr != body.data() + body.size() || n < INT32_MIN || n > INT32_MAX) continue;
      v.integer = static_cast<std::int32_t>(n);
    } else if (line[eq + 1] != 's' || !Unescape(body, v.text)) {
      continue;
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
  if (!v->isInteger) throw std::runtime_error("Invalid data type for '" + name + "'");
  return v->integer;
}

std::string SettingsKey::ReadString(const std::string& name) const {
  const Value* v = FindValue(name);
  if (!v) return {};
  if (v->isInteger) throw std::runtime_error("Invalid data type for '" + name + "'");
  return v->text;
}

void SettingsKey::WriteInteger(const std::string& name, std::int32_t value) {
  if (tempFd_ < 0 || failed_ || !WriteAll(tempFd_, Line(name, true, value, {}))) {
    failed_ = true;
    throw std::runtime_error("Failed to set data for '" + name + "'");
  }
  Put({name, true, value, {}, true});
}

void SettingsKey::WriteString(const std::string& name, const std::string& value) {
  // A string ends at its first zero byte, as the store's strings do.
  std::string text = value.substr(0, value.find('\0'));
  if (tempFd_ < 0 || failed_ || !WriteAll(tempFd_, Line(name, false, 0, text))) {
    failed_ = true;
    throw std::runtime_error("Failed to set data for '" + name + "'");
  }
  Put({name, false, 0, std::move(text), true});
}

void SettingsKey::Close() {
  if (tempFd_ < 0) return;
  int fd = tempFd_;
  tempFd_ = -1;
  bool ok = !failed_;
  // Values the file held that were not written again are kept.
  std::string rest;
  for (const Value& v : values_) {
    if (!v.written) rest += Line(v.name, v.isInteger, v.integer, v.text);
  }
  ok = ok && WriteAll(fd, rest) && fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && std::rename(tempPath_.c_str(), path_.c_str()) == 0) {
    // Make the rename itself durable.
    std::string dir = path_.substr(0, path_.find_last_of('/'));
    int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
      fsync(d);
      ::close(d);
    }
  } else {
    ::unlink(tempPath_.c_str());
  }
}

}  // namespace tw::platform
