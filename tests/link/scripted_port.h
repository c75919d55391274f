// A port with no device behind it, for the worker's tests: the test plays
// the module through a ScriptedLine (what arrives, in what pieces and when;
// which reads, writes and rate changes fail), and the worker talks to a
// ScriptedPort on that line. Waits sleep on a condition variable, as the
// real port sleeps in poll(), so an idle worker costs nothing here either.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "platform/port.h"

namespace tw::test {

class ScriptedLine {
 public:
  // --- the module's side ---
  // Bytes the module sends; they wait at the port until the worker reads them.
  void Send(std::string_view bytes) {
    {
      std::lock_guard<std::mutex> g(lock_);
      waiting_.append(bytes);
    }
    cv_.notify_all();
  }
  // The next reads take at most these counts each, in turn (0: the read
  // fails and takes nothing); reads after them take all that waits.
  void LimitReads(std::deque<int> limits) {
    std::lock_guard<std::mutex> g(lock_);
    readLimits_ = std::move(limits);
  }
  // The device goes away once the worker has made `n` more reads.
  void UnplugAfterReads(int n) {
    std::lock_guard<std::mutex> g(lock_);
    unplugAt_ = reads_ + n;
  }
  // The next write takes only `n` bytes and reports the short count, as a
  // device that went away or stalled mid-way.
  void CutNextWrite(int n) {
    std::lock_guard<std::mutex> g(lock_);
    writeCut_ = n;
  }
  // Configure holds this rate, whatever it is asked for (0: as asked).
  void HoldRate(int rate) {
    std::lock_guard<std::mutex> g(lock_);
    heldRate_ = rate;
  }
  // The device goes away without a hang-up for poll() to report, and the
  // next call of one kind finds it so, as `how` says: the port waits
  // readable and a read gives an end of file (kEndOfFile), asking what waits
  // fails with how.error (kReadFailed), or the next write fails with it
  // (kWriteFailed; waits go on as before).
  void LoseQuietly(platform::PortLoss how) {
    {
      std::lock_guard<std::mutex> g(lock_);
      quietLoss_ = how;
    }
    cv_.notify_all();
  }
  // Says, for every Wait on it, that it has data: the next reads find
  // nothing, as a driver may wake poll() for bytes it then keeps.
  void ReadableButEmpty() {
    {
      std::lock_guard<std::mutex> g(lock_);
      readableButEmpty_ = true;
    }
    cv_.notify_all();
  }
  int Waits() const {
    std::lock_guard<std::mutex> g(lock_);
    return waits_;
  }
  // The device goes away: reads and writes fail, and every wait on it says
  // so at once, as poll() reports a hang-up.
  void Unplug() {
    {
      std::lock_guard<std::mutex> g(lock_);
      unplugged_ = true;
    }
    cv_.notify_all();
  }
  // All the worker has written so far; taken off the line.
  std::string TakeWritten() {
    std::lock_guard<std::mutex> g(lock_);
    return std::exchange(written_, {});
  }
  // Waits until the worker has written `n` bytes and takes them.
  std::string ReceiveWritten(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock<std::mutex> lk(lock_);
    cv_.wait_for(lk, limit, [&] { return written_.size() >= n; });
    return std::exchange(written_, {});
  }
  // Waits until the worker has read all the module sent and gone back to
  // waiting: whatever it made of those bytes is queued by then.
  bool Settled(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock<std::mutex> lk(lock_);
    return cv_.wait_for(lk, limit, [&] { return waiting_.empty() && inWait_ > 0; });
  }
  int Rate() const {
    std::lock_guard<std::mutex> g(lock_);
    return rate_;
  }
  int Reads() const {
    std::lock_guard<std::mutex> g(lock_);
    return reads_;
  }

 private:
  friend class ScriptedPort;

  mutable std::mutex lock_;
  std::condition_variable cv_;
  std::string waiting_, written_;
  std::deque<int> readLimits_;
  int writeCut_ = -1;
  int heldRate_ = 0;
  int rate_ = -1;
  int reads_ = 0;
  int unplugAt_ = -1;
  bool unplugged_ = false;
  platform::PortLoss quietLoss_;
  bool readableButEmpty_ = false;
  int waits_ = 0;
  bool kicked_ = false;
  int inWait_ = 0;  // the worker sits in Wait
};

// The worker's end of a ScriptedLine; the line must outlive it.
class ScriptedPort final : public platform::Port {
 public:
  explicit ScriptedPort(ScriptedLine& line) : line_(line) {}

  bool Open(const std::string& path) override {
    failure_ = {};
    if (open_) return false;
    if (path.empty() || path[0] != '/') {
      failure_.cause = platform::OpenFailure::Cause::kVanished;
      return false;
    }
    open_ = true;
    lost_ = {};
    return true;
  }
  bool Configure(int baud) override {
    std::lock_guard<std::mutex> g(line_.lock_);
    failure_ = {};
    line_.rate_ = line_.heldRate_ ? line_.heldRate_ : baud;
    if (line_.rate_ == baud) return true;
    failure_.cause = platform::OpenFailure::Cause::kRateNotHeld;
    failure_.error = EINVAL;
    failure_.rateAsked = baud;
    failure_.rateHeld = line_.rate_;
    return false;
  }
  const platform::OpenFailure& LastOpenFailure() const override { return failure_; }
  bool IsOpen() const override { return open_; }
  bool IsTerminal() const override { return open_; }
  void Close() override {
    open_ = false;
    lost_ = {};
  }
  platform::PortLoss Lost() const override { return lost_; }

  int BytesWaiting() override {
    std::lock_guard<std::mutex> g(line_.lock_);
    using Sign = platform::PortLoss::Sign;
    if (line_.unplugged_) return Lose({Sign::kReadFailed, EIO}), -1;
    if (line_.quietLoss_.sign == Sign::kReadFailed) return Lose(line_.quietLoss_), -1;
    if (line_.quietLoss_.sign == Sign::kEndOfFile) return 1;
    return int(line_.waiting_.size());
  }
  void DiscardInput() override {
    {
      std::lock_guard<std::mutex> g(line_.lock_);
      line_.waiting_.clear();
    }
    line_.cv_.notify_all();
  }
  int Read(void* buf, int n) override {
    int got = 0;
    {
      std::lock_guard<std::mutex> g(line_.lock_);
      ++line_.reads_;
      if (line_.unplugged_ || line_.quietLoss_.sign == platform::PortLoss::Sign::kEndOfFile) {
        Lose({platform::PortLoss::Sign::kEndOfFile, 0});
        return 0;
      }
      got = std::min(n, int(line_.waiting_.size()));
      if (!line_.readLimits_.empty()) {
        got = std::min(got, line_.readLimits_.front());
        line_.readLimits_.pop_front();
      }
      std::memcpy(buf, line_.waiting_.data(), std::size_t(got));
      line_.waiting_.erase(0, std::size_t(got));
      if (line_.reads_ == line_.unplugAt_) line_.unplugged_ = true;
    }
    line_.cv_.notify_all();
    return got;
  }
  int Write(const void* buf, int n) override {
    int taken = n;
    {
      std::lock_guard<std::mutex> g(line_.lock_);
      if (line_.unplugged_) return Lose({platform::PortLoss::Sign::kWriteFailed, EIO}), 0;
      if (line_.quietLoss_.sign == platform::PortLoss::Sign::kWriteFailed) return Lose(line_.quietLoss_), 0;
      if (line_.writeCut_ >= 0) taken = std::min(n, std::exchange(line_.writeCut_, -1));
      line_.written_.append(static_cast<const char*>(buf), std::size_t(taken));
    }
    line_.cv_.notify_all();
    return taken;
  }
  int Rate() const override { return open_ ? line_.Rate() : -1; }

  Woke Wait(bool watchPort, int ms) override {
    std::unique_lock<std::mutex> lk(line_.lock_);
    const bool watch = watchPort && open_;
    using Sign = platform::PortLoss::Sign;
    auto readable = [&] {
      return !line_.waiting_.empty() || line_.readableButEmpty_ || line_.quietLoss_.sign == Sign::kEndOfFile ||
             line_.quietLoss_.sign == Sign::kReadFailed;
    };
    auto ready = [&] { return line_.kicked_ || (watch && (line_.unplugged_ || readable())); };
    ++line_.inWait_;
    ++line_.waits_;
    line_.cv_.notify_all();
    bool woke = true;
    if (ms < 0) {
      line_.cv_.wait(lk, ready);
    } else {
      woke = line_.cv_.wait_for(lk, std::chrono::milliseconds(ms), ready);
    }
    --line_.inWait_;
    if (!woke) return Woke::Timeout;
    if (std::exchange(line_.kicked_, false)) return Woke::Kick;
    if (!line_.unplugged_) return Woke::Readable;
    Lose({Sign::kHungUp, 0});
    return Woke::HungUp;
  }
  void Kick() override {
    {
      std::lock_guard<std::mutex> g(line_.lock_);
      line_.kicked_ = true;
    }
    line_.cv_.notify_all();
  }

 private:
  void Lose(platform::PortLoss how) {
    if (!lost_) lost_ = how;
  }

  ScriptedLine& line_;
  platform::OpenFailure failure_;
  platform::PortLoss lost_;  // the worker's alone while open
  bool open_ = false;  // the worker reads it while running; written only while it is parked
};

inline std::unique_ptr<platform::Port> PortOn(ScriptedLine& line) { return std::make_unique<ScriptedPort>(line); }

}  // namespace tw::test
