// The Windows port list over any registry key, so tests can fill one of
// their own.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace tw::platform {

inline constexpr const char* kSerialCommKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

// The port names (the values' data, "COM3") under root\subkey, each once,
// in natural order; empty when the key is missing.
std::vector<std::string> ListSerialPortsUnder(HKEY root, const char* subkey);

}  // namespace tw::platform
