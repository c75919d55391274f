// One simulated module: bytes and the time they arrived go in, the module's
// answers come out. Knows nothing of ports or clocks, so tests can drive it
// with any timing they like.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/model.h"

namespace tw::sim {

using Millis = std::chrono::milliseconds;

class Module {
 public:
  // After a reset the module restarts and hears nothing for this long.
  static constexpr Millis kResetSilence{200};
  // A CRLF line that grows past this without its end is thrown away.
  static constexpr std::size_t kLineLimit = 1024;
  // A HID frame whose next byte is this late is dropped as incomplete.
  static constexpr Millis kFrameStall{1000};
  // HidLog keeps at most this many lines; the older half goes when full.
  static constexpr std::size_t kHidLogLimit = 4096;

  // `barePause`: how long the input must rest before a bare-dialect command
  // counts as complete, since nothing on the wire ends it.
  Module(const ModelDef& model, Values values, Millis barePause = Millis{30});

  // Bytes received at `now`; returns the answers that are complete now.
  std::string Receive(std::string_view bytes, Millis now);
  // Lets time pass without input; returns answers that became due.
  std::string Advance(Millis now);
  // When Advance next has something to do, if ever.
  std::optional<Millis> NextDeadline() const;

  const ModelDef& model() const { return model_; }
  const Values& values() const { return values_; }
  // True once after each stored setting, so the caller can save the state.
  bool TakeChanged();
  // Refuses every set command from now on, as a module that is write-protected
  // (or broken) would: ERROR, or NOT SUPPORT in the bare dialect. Queries and
  // the reset are still answered.
  void RefuseSets(bool on) { refuseSets_ = on; }
  // Never answers the query of this setting (its state-file key), as a
  // module whose answer is lost on the line; everything else is answered.
  void LeaveUnanswered(std::string id) { unanswered_ = std::move(id); }
  // Bare dialect: answers a query the moment its last byte arrives instead
  // of after the pause, and AT+RESET at once with a plain "OK", as some
  // modules do.
  void AnswerAtOnce(bool on) { atOnce_ = on; }
  // Takes HID frames as frames on the CRLF command line even for a model
  // without HID tools, as some firmware does: nothing in the command tables
  // says what a module makes of a frame it has no use for.
  void TakeFrames(bool on) { takeFrames_ = on; }
  // Human-readable remarks for the trace (data received, HID frames, input ignored).
  std::vector<std::string> TakeNotes();
  // The payload of the last data command per target: 0 is "DATA=" and
  // "SPP[0]=" (all links), 1..5 the Multi-SPP links.
  const std::string& LastData(std::size_t target) const { return lastData_.at(target); }
  // Every HID frame received so far (see kHidLogLimit), as its note reads.
  const std::vector<std::string>& HidLog() const { return hidLog_; }

 private:
  std::string ReceiveCrlf(std::string_view bytes, Millis now);
  std::string ReceiveBare(std::string_view bytes, Millis now);
  bool StartDataIfHeader();
  bool InFrame() const;
  void DropStalledFrame(Millis now);
  void HidNote(std::string text);
  std::string RunCrlf(std::string_view line, Millis now);
  std::string RunBare(std::string_view command, Millis now);
  bool Store(const SettingDef& setting, std::string_view value);
  std::string LinkInformation() const;
  void Note(std::string text) { notes_.push_back(std::move(text)); }

  const ModelDef& model_;
  Values values_;
  Millis barePause_;
  std::string input_;         // the command being received
  Millis lastInput_{0};       // arrival of the newest byte of input_
  Millis silentUntil_{-1};    // end of the restart after a reset
  std::size_t dataLeft_ = 0;  // payload bytes of a data command still due
  std::size_t dataTarget_ = 0;
  std::array<std::string, 6> lastData_;
  bool changed_ = false;
  bool refuseSets_ = false;
  std::string unanswered_;
  bool atOnce_ = false;
  bool takeFrames_ = false;
  std::vector<std::string> notes_;
  std::vector<std::string> hidLog_;
};

// Printable ASCII as is, any other byte as \xNN: how notes quote bytes.
std::string Printable(std::string_view bytes);

}  // namespace tw::sim
