#include "platform/device_watch.h"

namespace tw::platform {
namespace {

// Windows says that ports came or went in a window message
// (WM_DEVICECHANGE), never through a descriptor: this watch has none, and
// the window hears of ports coming and going only when it lists them again.
class NoWatch final : public DeviceWatch {
 public:
  int Fd() const override { return -1; }
  bool TakeChanges() override { return false; }
};

}  // namespace

std::unique_ptr<DeviceWatch> WatchSerialDevices() { return std::make_unique<NoWatch>(); }

std::unique_ptr<DeviceWatch> WatchDirectories(std::vector<std::string>) { return std::make_unique<NoWatch>(); }

}  // namespace tw::platform
