#include "simulated/port_by_name.h"

#include <utility>

namespace tw::simulated {

PortByName::PortByName(std::unique_ptr<SimulatedPort> simulated, std::unique_ptr<platform::Port> serial)
    : simulated_(std::move(simulated)), serial_(std::move(serial)), chosen_(serial_.get()) {}

bool PortByName::Open(const std::string& path) {
  if (chosen_->IsOpen()) return chosen_->Open(path);  // refused there, and says why
  chosen_ = path == simulated_->Name() ? static_cast<platform::Port*>(simulated_.get()) : serial_.get();
  return chosen_->Open(path);
}

void PortByName::Kick() {
  simulated_->Kick();
  serial_->Kick();
}

}  // namespace tw::simulated
