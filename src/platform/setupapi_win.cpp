#include "platform/setupapi_win.h"

#include <windows.h>
#include <setupapi.h>
#include <devguid.h>

#include <cctype>
#include <vector>

namespace tw::platform {
namespace {

std::string Utf8(const wchar_t* w) {
  if (!w || !*w) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string s(std::size_t(n - 1), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

std::string Property(HDEVINFO set, SP_DEVINFO_DATA& info, DWORD property) {
  wchar_t buf[512] = {};
  DWORD type = 0;
  if (!::SetupDiGetDeviceRegistryPropertyW(set, &info, property, &type, reinterpret_cast<BYTE*>(buf),
                                           sizeof buf - sizeof(wchar_t), nullptr)) {
    return {};
  }
  // A multi-string's first string is the most specific ID.
  return Utf8(buf);
}

std::string PortNameOf(HDEVINFO set, SP_DEVINFO_DATA& info) {
  HKEY key = ::SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE) return {};
  wchar_t name[64] = {};
  DWORD size = sizeof name - sizeof(wchar_t);
  DWORD type = 0;
  const LONG r = ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
  ::RegCloseKey(key);
  return r == ERROR_SUCCESS && type == REG_SZ ? Utf8(name) : std::string();
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string HexAfter(const std::string& id, const char* tag) {
  std::string upper = id;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  const std::size_t at = upper.find(tag);
  if (at == std::string::npos || at + 4 + 4 > upper.size() + 0) return {};
  std::string hex = upper.substr(at + 4, 4);
  for (char& c : hex) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
    c = char(std::tolower(static_cast<unsigned char>(c)));
  }
  return hex;
}

}  // namespace

std::string VidPidOf(const std::string& id) {
  const std::string vid = HexAfter(id, "VID_"), pid = HexAfter(id, "PID_");
  return vid.empty() || pid.empty() ? std::string() : vid + ":" + pid;
}

std::optional<PortDevice> DeviceOfPort(const std::string& port) {
  HDEVINFO set = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<PortDevice> found;
  SP_DEVINFO_DATA info{};
  info.cbSize = sizeof info;
  for (DWORD i = 0; !found && ::SetupDiEnumDeviceInfo(set, i, &info); ++i) {
    if (!SameName(PortNameOf(set, info), port)) continue;
    PortDevice d;
    wchar_t instance[512] = {};
    if (::SetupDiGetDeviceInstanceIdW(set, &info, instance, 511, nullptr)) d.instance = Utf8(instance);
    d.friendlyName = Property(set, info, SPDRP_FRIENDLYNAME);
    if (d.friendlyName.empty()) d.friendlyName = Property(set, info, SPDRP_DEVICEDESC);
    d.maker = Property(set, info, SPDRP_MFG);
    d.hardwareId = Property(set, info, SPDRP_HARDWAREID);
    found = d;
  }
  ::SetupDiDestroyDeviceInfoList(set);
  return found;
}

}  // namespace tw::platform
