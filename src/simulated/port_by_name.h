// The port the link worker talks through while a module is simulated: the
// simulated module under its own port name, the serial port under any other,
// so the module wired beside it can still be opened.
#pragma once

#include <memory>
#include <string>

#include "platform/port.h"
#include "simulated/simulated_port.h"

namespace tw::simulated {

class PortByName final : public platform::Port {
 public:
  PortByName(std::unique_ptr<SimulatedPort> simulated, std::unique_ptr<platform::Port> serial);

  // Chooses by the name; a port already open stays open, whatever is asked.
  [[nodiscard]] bool Open(const std::string& path) override;
  // The rest is the chosen port's, the serial port's until anything opens.
  [[nodiscard]] bool Configure(int baud) override { return chosen_->Configure(baud); }
  [[nodiscard]] const platform::OpenFailure& LastOpenFailure() const override { return chosen_->LastOpenFailure(); }
  [[nodiscard]] bool IsOpen() const override { return chosen_->IsOpen(); }
  [[nodiscard]] bool IsTerminal() const override { return chosen_->IsTerminal(); }
  void Close() override { chosen_->Close(); }
  [[nodiscard]] int BytesWaiting() override { return chosen_->BytesWaiting(); }
  void DiscardInput() override { chosen_->DiscardInput(); }
  [[nodiscard]] int Read(void* buf, int n) override { return chosen_->Read(buf, n); }
  [[nodiscard]] int Write(const void* buf, int n) override { return chosen_->Write(buf, n); }
  [[nodiscard]] platform::PortLoss Lost() const override { return chosen_->Lost(); }
  [[nodiscard]] int Rate() const override { return chosen_->Rate(); }
  [[nodiscard]] Woke Wait(bool watchPort, int ms) override { return chosen_->Wait(watchPort, ms); }
  // Both: a kick comes from any thread, while the choice may be changing on
  // the GUI thread. The one not chosen wakes its next waiter for nothing,
  // which every waiter takes as "look again".
  void Kick() override;

 private:
  std::unique_ptr<SimulatedPort> simulated_;
  std::unique_ptr<platform::Port> serial_;
  // Changed only by Open, on the owner's thread, while the worker is parked.
  platform::Port* chosen_;
};

}  // namespace tw::simulated
