#include "qtview/port_watch.h"

#include <QSocketNotifier>

#include "platform/device_watch.h"

namespace tw::qt {
namespace {

struct Watch {
  std::unique_ptr<platform::DeviceWatch> devices = platform::WatchSerialDevices();
  std::unique_ptr<QSocketNotifier> notifier;
};

}  // namespace

std::shared_ptr<void> WatchPorts(std::function<void()> changed) {
  auto watch = std::make_shared<Watch>();
  if (watch->devices->Fd() < 0) return watch;
  watch->notifier = std::make_unique<QSocketNotifier>(watch->devices->Fd(), QSocketNotifier::Read);
  QObject::connect(watch->notifier.get(), &QSocketNotifier::activated,
                   [devices = watch->devices.get(), changed = std::move(changed)] {
                     if (devices->TakeChanges()) changed();
                   });
  return watch;
}

}  // namespace tw::qt
