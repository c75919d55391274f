#include "app/simulated_module.h"

#include <memory>
#include <utility>

#include "platform/device_identity.h"
#include "platform/port_description.h"
#include "platform/port_list.h"
#include "platform/serial_port.h"
#include "simulated/port_by_name.h"
#include "simulated/simulated_port.h"

namespace tw::app {

std::vector<std::string> SimulatedModels() { return simulated::PlayedModels(); }

std::optional<Environment> WithSimulatedModule(Environment env, const std::string& model) {
  const std::string name = simulated::PortName(model);
  const auto* played = simulated::ModelOfPort(name);
  if (played == nullptr) return std::nullopt;
  // First, so that it is what a fresh start picks.
  auto list = env.listPorts ? std::move(env.listPorts) : [] { return platform::ListSerialPorts(); };
  env.listPorts = [list = std::move(list), name] {
    std::vector<std::string> ports = list();
    ports.insert(ports.begin(), name);
    return ports;
  };
  auto describe = env.describePort ? std::move(env.describePort)
                                   : [](const std::string& path) { return platform::DescribePort(path); };
  env.describePort = [describe = std::move(describe), name, model](const std::string& path) {
    return path == name ? "simulated " + model + ", in this program" : describe(path);
  };
  // No device behind it: nothing to tell apart, and it is never lost.
  auto identify = env.identifyPort ? std::move(env.identifyPort)
                                   : [](const std::string& path) { return platform::IdentifyDevice(path); };
  env.identifyPort = [identify = std::move(identify), name](const std::string& path) {
    return path == name ? platform::DeviceIdentity{} : identify(path);
  };
  auto serial = env.makePort ? std::move(env.makePort)
                             : []() -> std::unique_ptr<platform::Port> { return std::make_unique<platform::SerialPort>(); };
  env.makePort = [serial = std::move(serial), played]() -> std::unique_ptr<platform::Port> {
    return std::make_unique<simulated::PortByName>(std::make_unique<simulated::SimulatedPort>(*played), serial());
  };
  return env;
}

void PickSimulatedModule(TForm1& form, const std::string& model) {
  form.ComboBoxUartPort->SetText(simulated::PortName(model));
  form.ComboBoxModelNo->SetText(model);
  form.ComboBoxModelNoChange();
}

}  // namespace tw::app
