#include "platform/device_identity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>

#include "platform/port_list.h"
#include "platform/sysfs_linux.h"

namespace fs = std::filesystem;

namespace tw::platform {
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
    if (const fs::path usb = UsbDeviceAbove(entry); !usb.empty()) {
      const std::string serial = SysfsAttribute(usb / "serial");
      return {"usb:" + SysfsAttribute(usb / "idVendor") + ":" + SysfsAttribute(usb / "idProduct") +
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
