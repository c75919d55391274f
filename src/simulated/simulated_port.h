// A module played in process, behind the seam a serial port sits behind:
// for trying every button before a module is wired, also where there are no
// pseudo-terminals for tarnwick-sim to answer on (Windows). The simulator's
// own module logic answers, so what it hears and says is what tarnwick-sim
// hears and says.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/port.h"
#include "sim/model.h"
#include "sim/module.h"

namespace tw::simulated {

// "Simulated QM-31D": the port name the module of that model is opened under.
std::string PortName(std::string_view model);
// The model a simulated port's name stands for; null for any other name.
const sim::ModelDef* ModelOfPort(std::string_view portName);
// The models the simulator plays, by the names tarnwick-sim --model takes.
std::vector<std::string> PlayedModels();

// Every call may come from any thread: one lock guards the module, so the
// link worker's reads and writes and the GUI thread's open and close meet
// only there.
class SimulatedPort final : public platform::Port {
 public:
  // The module keeps its settings as long as this object lives, across every
  // close and open, as a powered module keeps them.
  explicit SimulatedPort(const sim::ModelDef& model);

  const std::string& Name() const { return name_; }
  // The module's settings as they stand.
  sim::Values Values() const;

  // Only Name() opens: any other name is a port that is not there.
  [[nodiscard]] bool Open(const std::string& path) override;
  // Takes any positive rate and reports it back. Like tarnwick-sim without
  // --baud, the module hears whatever rate the port is set to.
  [[nodiscard]] bool Configure(int baud) override;
  [[nodiscard]] const platform::OpenFailure& LastOpenFailure() const override;
  [[nodiscard]] bool IsOpen() const override;
  [[nodiscard]] bool IsTerminal() const override { return true; }
  // What the module says while the port is closed is lost, as on a line.
  void Close() override;

  [[nodiscard]] int BytesWaiting() override;
  void DiscardInput() override;
  [[nodiscard]] int Read(void* buf, int n) override;
  [[nodiscard]] int Write(const void* buf, int n) override;
  // Nothing to unplug.
  [[nodiscard]] platform::PortLoss Lost() const override { return {}; }
  [[nodiscard]] int Rate() const override;

  // Also wakes when an answer the module holds back falls due (the bare
  // dialect's pause, the silence after a reset).
  [[nodiscard]] Woke Wait(bool watchPort, int ms) override;
  void Kick() override;

 private:
  using Clock = std::chrono::steady_clock;
  sim::Millis Now() const;
  // Lets the module's time pass up to now; what it says goes to the reader
  // when the port is open. Lock held.
  void CatchUp();
  // Hands the module's answer to the reader, or drops it on a closed port;
  // the module's remarks for a trace are dropped, as nobody reads them.
  void Answered(const std::string& answer);

  const std::string name_;
  const Clock::time_point start_ = Clock::now();
  mutable std::mutex lock_;
  std::condition_variable woken_;
  sim::Module module_;
  std::string answers_;  // waiting to be read
  bool open_ = false;
  bool kicked_ = false;
  int rate_ = -1;
  platform::OpenFailure failure_;
};

}  // namespace tw::simulated
