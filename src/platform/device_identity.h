// What tells one device from another behind a port's name, so a port that
// went away is opened again only when the same device is back, never
// another that now answers to its name.
#pragma once

#include <string>

#include "platform/port_description.h"

namespace tw::platform {

struct DeviceIdentity {
  // Equal for the same device and different for another, as far as the
  // system can tell them apart; empty when nothing is there, or nothing could
  // tell a new device under the name from the old.
  std::string device;
  // A pseudo-terminal behind a link: the link's own inode and change time.
  // Its publisher makes the link anew with each terminal; the old link still
  // there, leading through a number the kernel has handed to someone else,
  // is not the module back.
  std::string link;
};

// Whether `now` is the device `then` was, come back after it went.
bool CameBack(const DeviceIdentity& then, const DeviceIdentity& now);

// What the device behind `path` is:
//  - a USB adapter: its vendor and product, and its serial number, or the
//    hub port it sits in when it reports none ("usb:0403:6001:serial:A1B2"),
//    read through any name that leads to it (/dev/ttyUSB0, a by-id link);
//  - another device with a sysfs entry (an on-board UART, rfcomm): the
//    device it hangs from, fixed by where it sits in the machine;
//  - a pseudo-terminal reached through a link (socat link=, a simulator's
//    published port): the link's path, and the link itself. A
//    pseudo-terminal is a new device every time and its number is the
//    kernel's to hand to anyone next; the link made again by its publisher is
//    the only honest sign that the same module is back;
//  - a pseudo-terminal named by its number (/dev/pts/3): empty, as said;
//  - any other character device: its device number, so that whatever it is,
//    it is not taken for one of the above.
DeviceIdentity IdentifyDevice(const std::string& path, const DescriptionSources& sources = {});

}  // namespace tw::platform
