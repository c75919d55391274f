// The simulator's command input for each of its seven models, fed as its
// main loop feeds it: bytes arrive in pieces at chosen times, and the module
// is also woken at each deadline it names, so the bare dialect's completion
// by a pause, the silence after a reset and the stalled HID frame all run.
//
// Input: byte 0 picks the model (modulo 7); then pieces, each a gap byte
// (the piece arrives gap * 5 ms after the one before) and a record (a length
// byte and the bytes).
//
// Besides memory errors and escaping exceptions, a crash is: a deadline that
// waking at it does not clear (the main loop would spin on it), or a HID log
// past its limit.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "sim/model.h"
#include "sim/module.h"

namespace {

using tw::fuzz::Require;
using tw::sim::Millis;
using tw::sim::Module;

// The main loop sends each answer on and empties the trace and the change
// flag as it goes; the answers themselves are the sim's own tests' concern.
void Forward(Module& module, const std::string& /*answer*/) {
  module.TakeNotes();
  module.TakeChanged();
}

// The main loop wakes at each deadline up to `now` before it reads.
void WakeUntil(Module& module, Millis now) {
  for (std::optional<Millis> due = module.NextDeadline(); due && *due <= now; due = module.NextDeadline()) {
    const Millis at = *due;
    Forward(module, module.Advance(at));
    const std::optional<Millis> next = module.NextDeadline();
    Require(!next || *next > at, "a deadline that waking at it does not clear");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto models = tw::sim::AllModels();
  tw::fuzz::Reader in(data, size);
  const tw::sim::ModelDef& model = models[in.Byte() % models.size()];
  Module module(model, tw::sim::FactoryValues(model));

  Millis now{0};
  while (!in.Empty()) {
    now += Millis{5 * in.Byte()};
    const std::string_view bytes = in.Record();
    WakeUntil(module, now);
    Forward(module, module.Receive(bytes, now));
    Forward(module, module.Advance(now));
    Require(module.HidLog().size() <= Module::kHidLogLimit, "HID log past its limit");
  }
  // Long enough for every deadline there can be.
  WakeUntil(module, now + Module::kFrameStall + Module::kResetSilence);
  Require(!module.NextDeadline(), "a deadline left after every wait");
  return 0;
}
