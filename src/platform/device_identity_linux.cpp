#include "platform/device_identity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/port_list.h"

namespace fs = std::filesystem;

namespace tw::platform {
namespace {

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

// The directory holding idVendor and idProduct above a tty's device.
fs::path UsbDeviceOf(const fs::path& sysEntry) {
  std::error_code ec;
  fs::path dir = fs::canonical(sysEntry / "device", ec);
  if (ec) return {};
  for (int up = 0; up < 4 && dir.has_relative_path(); ++up, dir = dir.parent_path()) {
    if (fs::exists(dir / "idVendor", ec) && fs::exists(dir / "idProduct", ec)) return dir;
  }
  return {};
}

}  // namespace

bool CameBack(const DeviceIdentity& then, const DeviceIdentity& now) {
  return !then.device.empty() && now.device == then.device && (then.link.empty() || now.link != then.link);
}

DeviceIdentity IdentifyDevice(const std::string& path, const DescriptionSources& sources) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return {};
  const std::string target(resolved);
  std::free(resolved);
  if (LeadsToPseudoTerminal(target)) {
    struct stat link {};
    if (target == path || ::lstat(path.c_str(), &link) != 0) return {};
    return {"pty-link:" + path, std::to_string(link.st_ino) + "@" + std::to_string(link.st_ctim.tv_sec) + "." +
                                    std::to_string(link.st_ctim.tv_nsec)};
  }

  std::error_code ec;
  const fs::path entry = fs::path(sources.sysClassTty) / fs::path(target).filename();
  if (fs::exists(entry, ec)) {
    if (const fs::path usb = UsbDeviceOf(entry); !usb.empty()) {
      const std::string serial = FirstLine(usb / "serial");
      return {"usb:" + FirstLine(usb / "idVendor") + ":" + FirstLine(usb / "idProduct") +
             (serial.empty() ? ":at:" + usb.filename().string() : ":serial:" + serial), {}};
    }
    const fs::path device = fs::canonical(entry / "device", ec);
    if (!ec) return {"tty:" + device.string(), {}};
  }
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return {};
  return {"char:" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)), {}};
}

}  // namespace tw::platform
