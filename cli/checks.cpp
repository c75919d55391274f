#include "cli/checks.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/port_messages.h"
#include "cli/detect.h"
#include "platform/serial_port.h"
#include "platform/ui/gbk.h"

namespace tw::cli {

std::string ModelNamed(const std::string& name, const protocol::ModelInfo*& model) {
  model = protocol::FindModel(name);
  if (model) return {};
  std::string names;
  for (const protocol::ModelInfo& m : protocol::Catalogue()) names += std::string(" ") + m.name;
  return "unknown model '" + name + "'; one of:" + names;
}

std::string RateListed(int baud) {
  const std::vector<int> rates = ProbeOrder(DesignForm());
  if (std::find(rates.begin(), rates.end(), baud) != rates.end()) return {};
  std::string list;
  for (const std::string& item : DesignForm().ComboBoxBaudrate->Items()) list += " " + item;
  return std::to_string(baud) + " Bd is not one of the port's rates:" + list;
}

std::string LoadProfile(const std::string& path, Profile& profile) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read the profile " + path;
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  if (!ParseProfile(text.str(), profile, error)) return path + ": " + error;
  return {};
}

std::string PortsDistinct(const std::vector<std::string>& ports) {
  for (auto it = ports.begin(); it != ports.end(); ++it) {
    if (std::find(it + 1, ports.end(), *it) != ports.end()) return *it + " is given twice";
  }
  return {};
}

std::vector<std::string> PortsThatWillNotOpen(const std::vector<std::string>& ports) {
  std::vector<std::string> refusals;
  for (const std::string& port : ports) {
    platform::SerialPort probe;
    if (probe.Open(port)) continue;
    const std::string why = app::OpenFailureText(port, probe.LastOpenFailure(), app::Language::English);
    refusals.push_back(why.empty() ? port + " could not be opened" : ui::Utf8FromGbk(why));
  }
  return refusals;
}

}  // namespace tw::cli
