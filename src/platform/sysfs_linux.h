// What the port list's descriptions and the device identities both read from
// sysfs, in one place so that both find the same USB device for a tty.
#pragma once

#include <filesystem>
#include <string>

namespace tw::platform {

// One line for the list: control characters (a device may report any
// bytes) become spaces, and the ends are trimmed.
std::string OneLine(std::string s);

// A sysfs attribute's first line, as OneLine gives it; empty when it is missing.
std::string SysfsAttribute(const std::filesystem::path& file);

// The USB device above a tty (`sysEntry`, its /sys/class/tty entry): the
// usb-serial port or the ACM interface sits one or two levels below the
// directory that holds idVendor and idProduct. Empty when it is no USB device.
std::filesystem::path UsbDeviceAbove(const std::filesystem::path& sysEntry);

}  // namespace tw::platform
