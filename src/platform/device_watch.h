// Word that serial ports may have come or gone, without polling: a
// descriptor that turns readable when a watched directory changes, for an
// event loop to wait on.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tw::platform {

class DeviceWatch {
 public:
  virtual ~DeviceWatch() = default;
  // Readable when something changed since the last TakeChanges; -1 when
  // the system gave no way to watch (nothing will be said then).
  [[nodiscard]] virtual int Fd() const = 0;
  // Takes what the descriptor holds, never blocking; true when a port may
  // have come or gone.
  [[nodiscard]] virtual bool TakeChanges() = 0;
};

// Watches /dev (devices), /dev/serial/by-id (USB adapters by name, once it
// exists) and the simulators' published-port directory.
std::unique_ptr<DeviceWatch> WatchSerialDevices();
// The same over other directories, for tests; those missing now are
// watched from when they appear inside one that is watched.
std::unique_ptr<DeviceWatch> WatchDirectories(std::vector<std::string> directories);

}  // namespace tw::platform
