#include "platform/port_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace tw::platform {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ttyS2 before ttyS10: digit runs compare by value, everything else by byte.
int NaturalCompare(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      std::size_t ei = i, ej = j;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
      const int c = a.substr(i, ei - i).compare(b.substr(j, ej - j));
      if (c != 0) return c < 0 ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  const std::size_t ra = a.size() - i, rb = b.size() - j;
  return ra == rb ? 0 : (ra < rb ? -1 : 1);
}

void NaturalSort(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const int c = NaturalCompare(a, b);
    return c != 0 ? c < 0 : a < b;  // "ttyS01" and "ttyS1" still get a fixed order
  });
}

std::vector<std::string> EntryNames(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) names.push_back(it->path().filename().string());
  return names;
}

bool Exists(const std::string& path, bool followLinks) {
  struct stat st {};
  return (followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0;
}

bool IsCharDevice(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::string Join(const std::string& dir, const std::string& name) {
  return (fs::path(dir) / name).string();
}

// The serial8250 platform device: "serial8250" before kernel 6.5, its port
// devices "serial8250:0.N" below it since.
bool IsSerial8250PlatformDevice(const std::string& deviceLink) {
  std::error_code ec;
  fs::path target = fs::read_symlink(deviceLink, ec);
  if (ec) return false;
  for (const auto& part : target) {
    const std::string s = part.string();
    if (s == "serial8250" || s.starts_with("serial8250:")) return true;
  }
  return false;
}

// serial8250 registers as many UARTs as it is built for (ttyS0..3 as a
// rule, up to 32) whether or not a chip answers, and marks those without one
// with type 0 (PORT_UNKNOWN): the test libserialport and Qt make through
// TIOCGSERIAL, which needs the device opened (and so DTR raised). A kernel
// without the type attribute gives no such sign; then the ports of the
// legacy platform device go, as pyserial leaves them out, and those found
// through ACPI, PnP or PCI stay.
bool IsPlaceholderUart(const std::string& sysEntry) {
  std::ifstream in(Join(sysEntry, "type"));
  if (!in) return IsSerial8250PlatformDevice(Join(sysEntry, "device"));
  std::string type;
  in >> type;
  return type == "0";
}

// A bound rfcomm port has a parent device only while it is connected; it is
// a port all the same, and opening it makes the connection.
bool IsBluetoothPort(const std::string& name) { return name.starts_with("rfcomm"); }

}  // namespace

bool LeadsToPseudoTerminal(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return false;
  const std::string target(real);
  std::free(real);
  constexpr std::string_view kPts = "/dev/pts/";
  if (target.compare(0, kPts.size(), kPts) != 0 || target.size() == kPts.size()) return false;
  for (std::size_t i = kPts.size(); i < target.size(); ++i)
    if (!IsDigit(target[i])) return false;
  return IsCharDevice(target);
}

std::vector<std::string> ListSerialPortsIn(const std::string& sysClassTty,
                                           const std::string& devDir,
                                           const std::string& virtualDir) {
  std::vector<std::string> ports;

  std::vector<std::string> devices;
  for (const auto& name : EntryNames(sysClassTty)) {
    const std::string entry = Join(sysClassTty, name);
    // Only hardware has a device link; virtual consoles and ptmx do not.
    if (!Exists(Join(entry, "device"), false) && !IsBluetoothPort(name)) continue;
    if (IsPlaceholderUart(entry)) continue;
    if (!Exists(Join(devDir, name), false)) continue;
    devices.push_back(name);
  }
  NaturalSort(devices);
  for (const auto& name : devices) ports.push_back(Join(devDir, name));

  std::vector<std::string> links;
  for (const auto& name : EntryNames(devDir)) {
    if (name.rfind("tty", 0) != 0) continue;
    const std::string path = Join(devDir, name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
    if (LeadsToPseudoTerminal(path)) links.push_back(name);
  }
  NaturalSort(links);
  for (const auto& name : links) ports.push_back(Join(devDir, name));

  std::vector<std::string> published;
  for (const auto& name : EntryNames(virtualDir)) {
    if (name.empty() || name[0] == '.') continue;  // a simulator's half-made entry
    // A simulator that died without cleaning up leaves a dangling link.
    if (IsCharDevice(Join(virtualDir, name))) published.push_back(name);
  }
  NaturalSort(published);
  // A lone simulator is what someone trying Tarnwick out has just started:
  // its port leads the list, so a fresh start has it selected.
  if (published.size() == 1) {
    ports.insert(ports.begin(), Join(virtualDir, published[0]));
  } else {
    for (const auto& name : published) ports.push_back(Join(virtualDir, name));
  }

  return ports;
}

std::string VirtualPortDirectory(bool create) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Without a runtime directory, the temporary one ($TMPDIR, else /tmp),
  // where Qt puts its own runtime files then too.
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  const std::string base = (runtime && runtime[0] == '/')
                               ? std::string(runtime) + "/tarnwick"
                               : ((ec ? std::filesystem::path("/tmp") : temp) /
                                  ("tarnwick-" + std::to_string(::getuid()))).string();
  const std::string dir = base + "/ports";
  if (create) {
    ::mkdir(base.c_str(), 0700);
    ::mkdir(dir.c_str(), 0700);
  }
  return dir;
}

const char* HowToListPorts() { return "ls /dev/serial/by-id"; }

std::vector<std::string> ListSerialPorts() {
  return ListSerialPortsIn("/sys/class/tty", "/dev", VirtualPortDirectory());
}

}  // namespace tw::platform
