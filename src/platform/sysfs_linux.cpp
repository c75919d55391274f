#include "platform/sysfs_linux.h"

#include <fstream>

namespace fs = std::filesystem;

namespace tw::platform {

std::string OneLine(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string SysfsAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return OneLine(line);
}

fs::path UsbDeviceAbove(const fs::path& sysEntry) {
  std::error_code ec;
  fs::path dir = fs::canonical(sysEntry / "device", ec);
  if (ec) return {};
  for (int up = 0; up < 4 && dir.has_relative_path(); ++up, dir = dir.parent_path()) {
    if (fs::exists(dir / "idVendor", ec) && fs::exists(dir / "idProduct", ec)) return dir;
  }
  return {};
}

}  // namespace tw::platform
