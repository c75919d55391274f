// What a port in the list is, in one line, so that a person can tell the
// adapter from the on-board port and the simulator from a socat pair.
#pragma once

#include <string>

namespace tw::platform {

// Where the facts are read; the system's places by default.
struct DescriptionSources {
  std::string sysClassTty = "/sys/class/tty";
  std::string udevData = "/run/udev/data";  // udev's database: c<major>:<minor>
  std::string virtualDir;                   // empty: VirtualPortDirectory()
};

// UTF-8, one line, empty when nothing is known:
//  - a USB adapter: "CP2102 USB to UART Bridge Controller — Silicon Labs,
//    serial 0001, 10c4:ea60", from the device's own strings in sysfs, or
//    udev's names for them when it reports none;
//  - Bluetooth rfcomm: "Bluetooth";
//  - a link to a pseudo-terminal: "virtual (pseudo-terminal)";
//  - a simulator's port: "simulated VX-60";
//  - another device udev has names for (a PCI card): "model — vendor";
//  - a UART of the machine's own: "built-in UART".
std::string DescribePort(const std::string& path, const DescriptionSources& sources = {});

}  // namespace tw::platform
