// What SetupAPI knows of the device behind a COM port, for both the port
// list's descriptions and the device identities, so both find the same
// device.
#pragma once

#include <optional>
#include <string>

namespace tw::platform {

struct PortDevice {
  std::string instance;      // the device instance ID ("USB\VID_0403&PID_6001\A1B2C3")
  std::string friendlyName;  // "USB Serial Port (COM3)"
  std::string maker;         // "FTDI"
  std::string hardwareId;    // the first one ("FTDIBUS\COMPORT&VID_0403&PID_6001")
};

// UTF-8 throughout. None when no present device of the ports class names
// this port (a port another driver made without a device node, Wine's).
std::optional<PortDevice> DeviceOfPort(const std::string& port);

// "0403:6001" from a hardware or instance ID with VID_ and PID_ in it;
// empty without them.
std::string VidPidOf(const std::string& id);

}  // namespace tw::platform
