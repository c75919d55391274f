// The settings as Windows programs keep theirs: one registry key under
// HKEY_CURRENT_USER, each value a REG_DWORD or a REG_SZ. The registry holds
// text as UTF-16; the program's strings are GBK, so they cross code page
// 936 both ways whatever the system's own code page is.
#include <windows.h>

#include <stdexcept>

#include "platform/settings_store.h"

namespace tw::platform {
namespace {

constexpr UINT kGbk = 936;

// The key's path below HKEY_CURRENT_USER; a path that names the hive as
// well ("HKCU\SOFTWARE\Tarnwick", as reg.exe writes it) is taken too.
std::string SubkeyOf(const std::string& path) {
  for (const char* hive : {"HKEY_CURRENT_USER\\", "HKCU\\"}) {
    const std::string h = hive;
    if (path.size() > h.size() && _strnicmp(path.c_str(), h.c_str(), h.size()) == 0) return path.substr(h.size());
  }
  return path;
}

class Key {
 public:
  Key(const std::string& path, bool write) {
    const std::string subkey = SubkeyOf(path);
    if (write) {
      ok_ = ::RegCreateKeyExA(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_,
                              nullptr) == ERROR_SUCCESS;
    } else {
      ok_ = ::RegOpenKeyExA(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_READ, &key_) == ERROR_SUCCESS;
    }
  }
  ~Key() {
    if (ok_) ::RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  explicit operator bool() const { return ok_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
  bool ok_ = false;
};

std::wstring Wide(const std::string& s, UINT codePage) {
  if (s.empty()) return {};
  const int n = ::MultiByteToWideChar(codePage, 0, s.data(), int(s.size()), nullptr, 0);
  std::wstring w(std::size_t(n), L'\0');
  ::MultiByteToWideChar(codePage, 0, s.data(), int(s.size()), w.data(), n);
  return w;
}

std::string Narrow(const std::wstring& w, UINT codePage) {
  if (w.empty()) return {};
  const int n = ::WideCharToMultiByte(codePage, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(std::size_t(n), '\0');
  ::WideCharToMultiByte(codePage, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

}  // namespace

std::string DefaultSettingsPath() { return "SOFTWARE\\Tarnwick"; }

// Not needed here: the registry keeps any text. Kept so both stores answer
// the same questions.
std::string SettingsKey::Escape(const std::string& bytes) { return bytes; }
bool SettingsKey::Unescape(const std::string& text, std::string& bytes) {
  bytes = text;
  return true;
}

std::unique_ptr<SettingsKey> SettingsKey::Open(const std::string& path, bool create) {
  if (!Key(path, create)) return nullptr;
  // tempFd_ says whether writes may go through: a key opened to read takes
  // none, as the file opened to read does not.
  return std::unique_ptr<SettingsKey>(new SettingsKey(path, create ? 1 : -1, {}));
}

SettingsKey::SettingsKey(std::string path, int tempFd, std::string tempPath)
    : path_(std::move(path)), tempFd_(tempFd), tempPath_(std::move(tempPath)) {}

SettingsKey::~SettingsKey() = default;

// Each write went to the registry when it was made.
void SettingsKey::Close() { tempFd_ = -1; }

std::int32_t SettingsKey::ReadInteger(const std::string& name) const {
  Key key(path_, false);
  DWORD type = 0, value = 0, size = sizeof value;
  const LONG r = key ? ::RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                          &size)
                     : ERROR_FILE_NOT_FOUND;
  if (r == ERROR_FILE_NOT_FOUND) throw std::runtime_error("Failed to get data for '" + name + "'");
  // ERROR_MORE_DATA: a value longer than an integer, so no integer.
  if (r != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) {
    throw std::runtime_error("Invalid data type for '" + name + "'");
  }
  return static_cast<std::int32_t>(value);
}

std::string SettingsKey::ReadString(const std::string& name) const {
  Key key(path_, false);
  if (!key) return {};
  const std::wstring wname = Wide(name, CP_ACP);
  DWORD type = 0, size = 0;
  LONG r = ::RegQueryValueExW(key.get(), wname.c_str(), nullptr, &type, nullptr, &size);
  if (r == ERROR_FILE_NOT_FOUND) return {};
  if (r != ERROR_SUCCESS || type != REG_SZ) throw std::runtime_error("Invalid data type for '" + name + "'");
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  size = DWORD(text.size() * sizeof(wchar_t));
  r = ::RegQueryValueExW(key.get(), wname.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
  if (r != ERROR_SUCCESS || type != REG_SZ) throw std::runtime_error("Invalid data type for '" + name + "'");
  // The stored terminator, if any, and all after it are no part of the text.
  text.resize(std::min<std::size_t>(size / sizeof(wchar_t), text.size()));
  text.resize(text.find(L'\0') == std::wstring::npos ? text.size() : text.find(L'\0'));
  return Narrow(text, kGbk);
}

void SettingsKey::WriteInteger(const std::string& name, std::int32_t value) {
  Key key(path_, true);
  const DWORD v = static_cast<DWORD>(value);
  if (tempFd_ < 0 || !key ||
      ::RegSetValueExA(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) !=
          ERROR_SUCCESS) {
    throw std::runtime_error("Failed to set data for '" + name + "'");
  }
}

void SettingsKey::WriteString(const std::string& name, const std::string& value) {
  Key key(path_, true);
  const std::wstring text = Wide(value.substr(0, value.find('\0')), kGbk);
  const std::wstring wname = Wide(name, CP_ACP);
  if (tempFd_ < 0 || !key ||
      ::RegSetValueExW(key.get(), wname.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       DWORD((text.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS) {
    throw std::runtime_error("Failed to set data for '" + name + "'");
  }
}

}  // namespace tw::platform
