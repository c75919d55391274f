#include "platform/port_description.h"
#include "platform/setupapi_win.h"

namespace tw::platform {

// "USB Serial Port (COM3) — FTDI, 0403:6001": what Device Manager shows for
// the port, who made it, and the USB IDs that tell one adapter chip from
// another. The sources are the Linux reader's; SetupAPI has one place.
std::string DescribePort(const std::string& path, const DescriptionSources&) {
  const std::optional<PortDevice> d = DeviceOfPort(path);
  if (!d) return {};
  std::string text = d->friendlyName;
  std::string tail = d->maker;
  std::string ids = VidPidOf(d->hardwareId);
  if (ids.empty()) ids = VidPidOf(d->instance);
  if (!ids.empty()) tail += (tail.empty() ? "" : ", ") + ids;
  if (!tail.empty()) text += (text.empty() ? "" : " \u2014 ") + tail;
  return text;
}

}  // namespace tw::platform
