#include "cli/checks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/port_messages.h"
#include "cli/fields.h"
#include "platform/port.h"
#include "platform/port_list.h"
#include "ui/gbk.h"

namespace tw::cli {

std::string ModelNamed(const std::string& name, const protocol::ModelInfo*& model) {
  model = protocol::FindModel(name);
  if (model) return {};
  std::string names;
  for (const protocol::ModelInfo& m : protocol::Catalogue()) names += std::string(" ") + m.name;
  return "unknown model '" + name + "'; one of:" + names;
}

std::string RateListed(int baud) {
  const std::vector<std::string>& rates = DesignForm().ComboBoxBaudrate->Items();
  if (std::find(rates.begin(), rates.end(), std::to_string(baud)) != rates.end()) return {};
  std::string list;
  for (const std::string& item : rates) list += " " + item;
  return std::to_string(baud) + " Bd is not one of the port's rates:" + list;
}

std::string LoadProfile(const std::string& path, Profile& profile) {
  // A directory opens as a file and reads as nothing; that is no profile
  // without a model= line.
  if (struct stat st {}; ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return path + " is a directory; --profile takes a profile file";
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read the profile " + path + ": " + std::strerror(errno);
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) return "cannot read the profile " + path;
  std::string error;
  if (ParseProfile(text.str(), profile, error)) return {};
  // Each bad line on a line of its own, each naming the file.
  std::string said;
  for (std::size_t at = 0; at <= error.size();) {
    const std::size_t nl = std::min(error.find('\n', at), error.size());
    said += (said.empty() ? "" : "\n") + path + ": " + error.substr(at, nl - at);
    at = nl + 1;
  }
  return said;
}

namespace {

// What a port name stands for: the device, whatever links lead to it (a
// /dev/serial/by-id/ link and its ttyUSB0; a socat link and its pts).
struct Device {
  bool known = false;
  dev_t rdev = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const Device& o) const {
    return known && o.known && (rdev != 0 ? rdev == o.rdev : dev == o.dev && ino == o.ino);
  }
};

Device DeviceOf(const std::string& port) {
  struct stat st {};
  if (::stat(port.c_str(), &st) != 0) return {};
  return {true, S_ISCHR(st.st_mode) ? st.st_rdev : 0, st.st_dev, st.st_ino};
}

}  // namespace

std::string PortsDistinct(const std::vector<std::string>& ports) {
  std::vector<Device> devices;
  for (const std::string& p : ports) devices.push_back(DeviceOf(p));
  for (std::size_t i = 0; i < ports.size(); ++i) {
    for (std::size_t j = i + 1; j < ports.size(); ++j) {
      if (ports[i] == ports[j]) return ports[i] + " is given twice";
      if (devices[i] == devices[j]) return ports[i] + " and " + ports[j] + " are the same port";
    }
  }
  return {};
}

std::vector<std::string> PortsThatWillNotOpen(const std::vector<std::string>& ports) {
  std::vector<std::string> refusals;
  for (const std::string& port : ports) {
    const std::unique_ptr<platform::Port> probe = platform::MakeSerialPort();
    if (probe->Open(port)) continue;
    // The window's words point at its port list; here the name was typed.
    if (probe->LastOpenFailure().cause == platform::OpenFailure::Cause::kVanished) {
      refusals.push_back(port + " is not there any more, or never was: no device answers to that name. " +
                         "Plug it in, or check the name (" + platform::HowToListPorts() + ").");
      continue;
    }
    const std::string why = app::OpenFailureText(port, probe->LastOpenFailure(), app::Language::English);
    refusals.push_back(why.empty() ? port + " could not be opened" : ui::Utf8FromGbk(why));
  }
  return refusals;
}

}  // namespace tw::cli
