#include "platform/port_description.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>
#include <vector>

#include "platform/port_list.h"
#include "platform/sysfs_linux.h"

namespace fs = std::filesystem;

namespace tw::platform {
namespace {

using Properties = std::map<std::string, std::string, std::less<>>;

constexpr std::string_view kDash = " \u2014 ";  // between what a device is and who made it


// The "E:KEY=value" lines udev keeps for the device numbered as in the
// entry's dev attribute ("188:0").
Properties UdevProperties(const fs::path& sysEntry, const std::string& udevData) {
  Properties props;
  const std::string dev = SysfsAttribute(sysEntry / "dev");
  if (dev.empty()) return props;
  std::ifstream in(fs::path(udevData) / ("c" + dev));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("E:")) continue;
    const auto eq = line.find('=');
    if (eq != std::string::npos) props[line.substr(2, eq - 2)] = line.substr(eq + 1);
  }
  return props;
}

std::string Property(const Properties& props, std::string_view key) {
  const auto it = props.find(key);
  return it == props.end() ? std::string() : OneLine(it->second);
}

std::string FirstOf(std::initializer_list<std::string> candidates) {
  for (const std::string& c : candidates)
    if (!c.empty()) return c;
  return {};
}

std::string JoinNonEmpty(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

// "product — manufacturer, serial S, vvvv:pppp", leaving out what is not
// known. udev's database fills in for a device that reports no strings.
std::string UsbDescription(const fs::path& usb, const Properties& udev) {
  const auto attr = [&](const char* name) { return usb.empty() ? std::string() : SysfsAttribute(usb / name); };
  // The device's own words first: the database names the chip ("CP210x UART
  // Bridge"), the device often the product built around it.
  const std::string product = FirstOf({attr("product"), Property(udev, "ID_MODEL_FROM_DATABASE")});
  std::string maker = FirstOf({attr("manufacturer"), Property(udev, "ID_VENDOR_FROM_DATABASE")});
  if (!maker.empty() && product.find(maker) != std::string::npos) maker.clear();  // "FTDI FT232R" — FTDI
  const std::string serial = FirstOf({attr("serial"), Property(udev, "ID_SERIAL_SHORT")});
  const std::string vid = FirstOf({attr("idVendor"), Property(udev, "ID_VENDOR_ID")});
  const std::string pid = FirstOf({attr("idProduct"), Property(udev, "ID_MODEL_ID")});

  std::string what = JoinNonEmpty({product, maker}, kDash);
  if (what.empty()) what = "USB device";
  return JoinNonEmpty({what, serial.empty() ? "" : "serial " + serial, vid.empty() ? "" : vid + ":" + pid}, ", ");
}

// The simulator publishes "sim-<model>", or "sim-<model>-2", "-3", ... when
// that name is taken; a model name has one hyphen of its own ("VX-60").
std::string SimulatedModel(std::string name) {
  if (!name.starts_with("sim-")) return {};
  name.erase(0, 4);
  const auto last = name.rfind('-');
  if (last != std::string::npos && name.find('-') < last && last + 1 < name.size() &&
      name.find_first_not_of("0123456789", last + 1) == std::string::npos)
    name.erase(last);
  return name;
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string DescribePort(const std::string& path, const DescriptionSources& sources) {
  const fs::path p(path);
  const std::string virtualDir = sources.virtualDir.empty() ? VirtualPortDirectory() : sources.virtualDir;
  if (WithoutTrailingSlash(p.parent_path().string()) == WithoutTrailingSlash(virtualDir)) {
    const std::string model = SimulatedModel(p.filename().string());
    return model.empty() ? "simulated module" : "simulated " + model;
  }
  if (LeadsToPseudoTerminal(path)) return "virtual (pseudo-terminal)";

  // A link such as /dev/serial/by-id/... stands for the device it names.
  std::string name = p.filename().string();
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    name = fs::path(real).filename().string();
    std::free(real);
  }
  const fs::path entry = fs::path(sources.sysClassTty) / name;
  std::error_code ec;
  if (name.empty() || !fs::exists(entry, ec)) return {};
  if (name.starts_with("rfcomm")) return "Bluetooth";

  const Properties udev = UdevProperties(entry, sources.udevData);
  const fs::path usb = UsbDeviceAbove(entry);
  if (!usb.empty() || Property(udev, "ID_BUS") == "usb") return UsbDescription(usb, udev);
  const std::string known = JoinNonEmpty(
      {Property(udev, "ID_MODEL_FROM_DATABASE"), Property(udev, "ID_VENDOR_FROM_DATABASE")}, kDash);
  if (!known.empty()) return known;
  // serial_core gives its UARTs a type; USB and ACM ports have none.
  if (fs::exists(entry / "type", ec)) return "built-in UART";
  return {};
}

}  // namespace tw::platform
