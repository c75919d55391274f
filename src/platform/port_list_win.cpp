// The port list as Windows keeps it: every serial driver (on-board, USB,
// Bluetooth, virtual pairs) names its ports under
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, the list every serial program reads.
#include <windows.h>

#include <algorithm>

#include "platform/port_list.h"
#include "platform/port_list_win.h"

namespace tw::platform {
namespace {

// "COM2" before "COM10": runs of digits compare as numbers.
bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = a[i] >= '0' && a[i] <= '9', db = b[j] >= '0' && b[j] <= '9';
    if (da && db) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && a[ei] >= '0' && a[ei] <= '9') ++ei;
      while (ej < b.size() && b[ej] >= '0' && b[ej] <= '9') ++ej;
      const std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      const std::size_t za = na.find_first_not_of('0'), zb = nb.find_first_not_of('0');
      const std::string va = za == std::string::npos ? "" : na.substr(za);
      const std::string vb = zb == std::string::npos ? "" : nb.substr(zb);
      if (va.size() != vb.size()) return va.size() < vb.size();
      if (va != vb) return va < vb;
      i = ei;
      j = ej;
      continue;
    }
    const char ca = char(::toupper(static_cast<unsigned char>(a[i])));
    const char cb = char(::toupper(static_cast<unsigned char>(b[j])));
    if (ca != cb) return ca < cb;
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

}  // namespace

std::vector<std::string> ListSerialPortsUnder(HKEY root, const char* subkey) {
  std::vector<std::string> ports;
  HKEY key = nullptr;
  if (::RegOpenKeyExA(root, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return ports;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD nameSize = sizeof name;
    char data[256];
    DWORD dataSize = sizeof data - 1;
    DWORD type = 0;
    const LONG r = ::RegEnumValueA(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize);
    if (r == ERROR_NO_MORE_ITEMS) break;
    // A value too long for a port name, or not text, names no port.
    if (r != ERROR_SUCCESS || type != REG_SZ) continue;
    data[dataSize] = '\0';
    std::string port(data);
    if (!port.empty() && std::find(ports.begin(), ports.end(), port) == ports.end()) ports.push_back(port);
  }
  ::RegCloseKey(key);
  std::sort(ports.begin(), ports.end(), NaturalLess);
  return ports;
}

std::vector<std::string> ListSerialPorts() { return ListSerialPortsUnder(HKEY_LOCAL_MACHINE, kSerialCommKey); }

// The console's own list of the ports the system knows (the same SERIALCOMM).
const char* HowToListPorts() { return "mode"; }

// Simulators publish no ports on Windows: there are no pseudo-terminals to
// publish.
std::string VirtualPortDirectory(bool) { return {}; }

bool LeadsToPseudoTerminal(const std::string&) { return false; }

}  // namespace tw::platform
