#include "app/simulated_module.h"

#include <memory>
#include <utility>

#include "platform/device_identity.h"
#include "simulated/port_by_name.h"
#include "simulated/simulated_port.h"

namespace tw::app {

std::vector<std::string> SimulatedModels() { return simulated::PlayedModels(); }

std::optional<Environment> WithSimulatedModule(Environment env, const std::string& model) {
  const std::string name = simulated::PortName(model);
  const auto* played = simulated::ModelOfPort(name);
  if (played == nullptr) return std::nullopt;
  env = WithPlatformPorts(std::move(env));
  // First, so that it is what a fresh start picks.
  env.listPorts = [list = std::move(env.listPorts), name] {
    std::vector<std::string> ports = list();
    ports.insert(ports.begin(), name);
    return ports;
  };
  env.describePort = [describe = std::move(env.describePort), name, model](const std::string& path) {
    return path == name ? "simulated " + model + ", in this program" : describe(path);
  };
  // No device behind it: nothing to tell apart, and it is never lost.
  env.identifyPort = [identify = std::move(env.identifyPort), name](const std::string& path) {
    return path == name ? platform::DeviceIdentity{} : identify(path);
  };
  env.makePort = [serial = std::move(env.makePort), played]() -> std::unique_ptr<platform::Port> {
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
