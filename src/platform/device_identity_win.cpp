#include "platform/device_identity.h"
#include "platform/setupapi_win.h"

namespace tw::platform {

// The device instance: a USB adapter's carries its serial number (or the
// hub port, for one without), whatever COM number it comes back under. A
// port with no device node (a virtual driver's, Wine's) cannot be told from
// another that takes its name: empty, as a numbered pseudo-terminal is on
// Linux.
DeviceIdentity IdentifyDevice(const std::string& path, const DescriptionSources&) {
  const std::optional<PortDevice> d = DeviceOfPort(path);
  if (!d || d->instance.empty()) return {};
  return {.device = "pnp:" + d->instance};
}

}  // namespace tw::platform
