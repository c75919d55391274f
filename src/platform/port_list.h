// The serial ports of this machine, as paths that SerialPort::Open takes.
#pragma once

#include <string>
#include <vector>

namespace tw::platform {

// Real serial devices (on-board, USB, ACM, Bluetooth rfcomm), then the /dev
// symlinks named tty* that point at pseudo-terminals, then the virtual ports
// published in VirtualPortDirectory(); each group in natural order.
std::vector<std::string> ListSerialPorts();

// Where simulated modules publish their ports: $XDG_RUNTIME_DIR/tarnwick/ports,
// or /tmp/tarnwick-<uid>/ports without a runtime directory. Created (mode
// 0700) when `create` is set.
std::string VirtualPortDirectory(bool create = false);

// For tests: the same listing over other roots.
std::vector<std::string> ListSerialPortsIn(const std::string& sysClassTty,
                                           const std::string& devDir,
                                           const std::string& virtualDir);

}  // namespace tw::platform
