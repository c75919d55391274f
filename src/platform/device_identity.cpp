#include "platform/device_identity.h"

namespace tw::platform {

bool CameBack(const DeviceIdentity& then, const DeviceIdentity& now) {
  return !then.device.empty() && now.device == then.device && (then.link.empty() || now.link != then.link);
}

}  // namespace tw::platform
