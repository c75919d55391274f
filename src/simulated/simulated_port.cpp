#include "simulated/simulated_port.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tw::simulated {
namespace {

constexpr std::string_view kPrefix = "Simulated ";

}  // namespace

std::string PortName(std::string_view model) { return std::string(kPrefix) + std::string(model); }

const sim::ModelDef* ModelOfPort(std::string_view portName) {
  if (!portName.starts_with(kPrefix)) return nullptr;
  return sim::FindModel(portName.substr(kPrefix.size()));
}

std::vector<std::string> PlayedModels() {
  std::vector<std::string> names;
  for (const sim::ModelDef& m : sim::AllModels()) names.emplace_back(m.name);
  return names;
}

SimulatedPort::SimulatedPort(const sim::ModelDef& model)
    : name_(PortName(model.name)), module_(model, sim::FactoryValues(model)) {}

sim::Values SimulatedPort::Values() const {
  std::lock_guard<std::mutex> g(lock_);
  return module_.values();
}

sim::Millis SimulatedPort::Now() const {
  return std::chrono::duration_cast<sim::Millis>(Clock::now() - start_);
}

void SimulatedPort::Answered(const std::string& answer) {
  if (open_) answers_ += answer;
  module_.TakeNotes();
  // The settings live in this object; there is no state file to save.
  module_.TakeChanged();
}

void SimulatedPort::CatchUp() { Answered(module_.Advance(Now())); }

bool SimulatedPort::Open(const std::string& path) {
  std::lock_guard<std::mutex> g(lock_);
  failure_ = {};
  if (open_ || path.empty()) return false;
  if (path != name_) {
    failure_.cause = platform::OpenFailure::Cause::kVanished;
    failure_.error = ENOENT;
    return false;
  }
  CatchUp();  // closed: what fell due meanwhile is lost
  open_ = true;
  return true;
}

bool SimulatedPort::Configure(int baud) {
  std::lock_guard<std::mutex> g(lock_);
  failure_ = {};
  if (!open_ || baud <= 0) {
    failure_.cause = platform::OpenFailure::Cause::kOther;
    failure_.error = open_ ? EINVAL : EBADF;
    return false;
  }
  rate_ = baud;
  return true;
}

const platform::OpenFailure& SimulatedPort::LastOpenFailure() const {
  // Written only by Open and Configure, on the thread that reads it.
  return failure_;
}

bool SimulatedPort::IsOpen() const {
  std::lock_guard<std::mutex> g(lock_);
  return open_;
}

void SimulatedPort::Close() {
  std::lock_guard<std::mutex> g(lock_);
  open_ = false;
  answers_.clear();
}

int SimulatedPort::BytesWaiting() {
  std::lock_guard<std::mutex> g(lock_);
  CatchUp();
  return int(answers_.size());
}

void SimulatedPort::DiscardInput() {
  std::lock_guard<std::mutex> g(lock_);
  CatchUp();
  answers_.clear();
}

int SimulatedPort::Read(void* buf, int n) {
  std::lock_guard<std::mutex> g(lock_);
  CatchUp();
  const int taken = std::clamp(int(answers_.size()), 0, std::max(n, 0));
  std::memcpy(buf, answers_.data(), std::size_t(taken));
  answers_.erase(0, std::size_t(taken));
  return taken;
}

int SimulatedPort::Write(const void* buf, int n) {
  std::lock_guard<std::mutex> g(lock_);
  if (!open_ || n <= 0) return 0;
  // The module's time first: a bare command that rested long enough is
  // answered before these bytes can count as more of it.
  CatchUp();
  Answered(module_.Receive(std::string_view(static_cast<const char*>(buf), std::size_t(n)), Now()));
  return n;
}

int SimulatedPort::Rate() const {
  std::lock_guard<std::mutex> g(lock_);
  return rate_;
}

platform::Port::Woke SimulatedPort::Wait(bool watchPort, int ms) {
  std::unique_lock<std::mutex> lk(lock_);
  const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
  for (;;) {
    if (kicked_) {
      kicked_ = false;
      return Woke::Kick;
    }
    CatchUp();
    const bool watching = watchPort && open_;
    if (watching && !answers_.empty()) return Woke::Readable;
    if (ms >= 0 && Clock::now() >= limit) return Woke::Timeout;
    // Only an answer the module holds back comes without a call here.
    const std::optional<sim::Millis> due = watching ? module_.NextDeadline() : std::nullopt;
    if (due) {
      const Clock::time_point at = start_ + *due;
      woken_.wait_until(lk, ms >= 0 ? std::min(at, limit) : at);
    } else if (ms >= 0) {
      woken_.wait_until(lk, limit);
    } else {
      woken_.wait(lk);
    }
  }
}

void SimulatedPort::Kick() {
  {
    std::lock_guard<std::mutex> g(lock_);
    kicked_ = true;
  }
  woken_.notify_all();
}

}  // namespace tw::simulated
