// The serial ports of this machine, as paths that SerialPort::Open takes.
#pragma once

#include <string>
#include <vector>

namespace tw::platform {

// Real serial devices (on-board, USB, ACM, Bluetooth rfcomm; not the on-board
// UARTs that have no chip behind them), then the /dev symlinks named tty*
// that point at pseudo-terminals, then the virtual ports published in
// VirtualPortDirectory(); each group in natural order. A port published
// alone comes first instead: one simulator running is the one to use.
std::vector<std::string> ListSerialPorts();

// How a user of this system lists its serial ports by hand, for a message
// about a port name that leads nowhere.
const char* HowToListPorts();

// Where simulated modules publish their ports: $XDG_RUNTIME_DIR/tarnwick/ports,
// or $TMPDIR/tarnwick-<uid>/ports (/tmp without TMPDIR) without a runtime directory. Created (mode
// 0700) when `create` is set.
std::string VirtualPortDirectory(bool create = false);

// True when `path` resolves to a pseudo-terminal (/dev/pts/N), the way
// `socat pty,link=...` makes one end of a null-modem pair.
bool LeadsToPseudoTerminal(const std::string& path);

// For tests: the same listing over other roots.
std::vector<std::string> ListSerialPortsIn(const std::string& sysClassTty,
                                           const std::string& devDir,
                                           const std::string& virtualDir);

}  // namespace tw::platform
