// What the tests that run inside the rig's guest share: the two real ports,
// word to the host that pulls the USB adapter out or plugs it back, and
// tarnwick-cli as a process of its own.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tw::rig {

// The FTDI adapter (ftdi_sio behind xhci) and the 16550 UART (8250).
inline const std::string kUsb = "/dev/ttyUSB0";
inline const std::string kUart = "/dev/ttyS1";

// A change the host makes to the guest's hardware: "unplug" pulls the FTDI
// adapter out, "replug" plugs it back with the same serial number, and
// "replug-other" plugs in another adapter (another serial number) instead.
// Returns at once; the caller waits for what the kernel makes of it.
void AskHost(const std::string& change);

// Until the device node is there (or gone); false when `limit` passed first.
bool WaitForNode(const std::string& path, bool present,
                 std::chrono::milliseconds limit = std::chrono::seconds(5));

// The USB serial number sysfs gives for a tty ("RIG0001"), empty when it
// has none; and any attribute of that USB device.
std::string UsbAttribute(const std::string& tty, const std::string& name);

// Puts the first adapter back as /dev/ttyUSB0 when a test left it out, or
// left another in: each test starts from the same hardware, whatever the
// one before it came to.
void RestoreAdapter();

struct CliRun {
  int status = -1;  // -1: it did not end in time
  std::string out, err;
};
// Runs tarnwick-cli (beside this program) with `args`, its output in `dir`.
// `whileRunning`, when given, is called every few milliseconds with what it
// has written to its standard error so far, until it ends.
CliRun RunCli(const std::vector<std::string>& args, const std::string& dir,
              const std::function<void(const std::string& err)>& whileRunning = {},
              std::chrono::seconds limit = std::chrono::seconds(90));

}  // namespace tw::rig
