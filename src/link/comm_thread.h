// The link worker: one thread that does every read and write on the open
// serial port, collects received bytes and cuts them into replies.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/serial_port.h"

namespace tw::link {

// How the module ends its answers: CR LF lines, or nothing at all.
enum class Dialect : std::uint8_t { Crlf, Bare };

// First position of `text` inside the first `length` bytes of `block`, or -1.
int FindText(const std::uint8_t* block, const char* text, int length);
// Byte comparison over the prefix's length (reads that many bytes of data).
bool StartsWith(const std::uint8_t* data, const char* prefix);

// One item handed from the worker to the GUI thread.
struct Delivery {
  enum class Kind : std::uint8_t { Block, Reply };
  Kind kind;
  // Block: the bytes read in one poll (the log shows them up to the first
  // zero byte). Reply: the reply's bytes. In both, `bytes` holds the `length`
  // bytes followed by zero bytes up to at least 100 bytes from the start, and
  // never fewer than one, so prefix tests may read past the end.
  std::vector<std::uint8_t> bytes;
  int length = 0;
};

class TCommThread {
 public:
  static constexpr int kTransmitSize = 1000;       // 999 pending bytes + zero
  static constexpr int kTransmitGrowLimit = 65536; // a whole command may grow it to this
  static constexpr int kBlockSize = 5000;
  static constexpr int kAccumulationSize = 10000;
  static constexpr int kReplyLineSize = 100;
  static constexpr int kCrlfLineLimit = 500;
  // Under steady traffic with no command answered lately, small blocks of
  // whole lines are read this often, and the GUI thread is told of new
  // deliveries no more often than the second.
  static constexpr int kSteadyReadPauseMs = 25;
  static constexpr int kSteadyHandOverMs = 25;

  // `notifyGui` is called from the worker when the delivery queue turns
  // non-empty; it must arrange for Deliver() to run on the GUI thread soon.
  // The thread starts parked.
  explicit TCommThread(std::function<void()> notifyGui);
  // Stops the worker and joins it (closing the port first if open).
  ~TCommThread();
  TCommThread(const TCommThread&) = delete;
  TCommThread& operator=(const TCommThread&) = delete;

  // --- GUI thread ---
  bool OpenPort(const std::string& name, int baud, Dialect dialect);
  // Why the last OpenPort failed.
  const platform::OpenFailure& LastOpenFailure() const { return port_.LastOpenFailure(); }
  void SetBaudRate(int baud);
  void ClosePort();
  bool PortOpen() const { return portOpen_; }
  void SetDialect(Dialect d) { dialect_.store(d); }
  Dialect GetDialect() const { return dialect_.load(); }

  // Appends whole or not at all, so a command never reaches the module torn:
  // past kTransmitSize - 1 pending bytes the buffer grows, up to
  // kTransmitGrowLimit - 1. False, nothing queued, when no port is open or the
  // append would pass that.
  bool QueueBytes(const std::uint8_t* data, int length);
  // Takes every queued delivery off in order and hands it to `sink`.
  void Deliver(const std::function<void(const Delivery&)>& sink);
  // Stop request and join; idempotent. The destructor calls it.
  void Stop();

  // --- for tests and benchmarks: the framing state, driven directly ---
  // Only while the worker is parked (never woken, or after ClosePort).
  void AppendReceived(const std::uint8_t* bytes, int r);
  void DropReceived(int n);
  void FrameReplies();
  int Count() const { return count_; }
  // Times the worker came back from waiting, for any reason: an idle open
  // port must not make it grow.
  std::uint64_t Wakeups() const { return wakeups_.load(std::memory_order_relaxed); }
  const std::uint8_t* Accumulated() const { return acc_; }
  int PendingTransmit();

 private:
  void Execute();
  // The bytes taken off the port (read, or discarded for their number).
  int PollReceive();
  // PollReceive without the framing.
  int ReadWaiting();
  // Bare dialect: reads one answer until the line has been quiet, then
  // frames it whole.
  void ReceiveBareAnswer();
  std::chrono::steady_clock::duration QuietTime();
  void EndBareAnswer();
  void Park();   // GUI thread: request park and wait for the acknowledgement
  void Wake();
  void Post(Delivery&& d);
  // Worker: tells the GUI thread there is something to take.
  void HandOver();
  // Worker: when a hand-over held back under steady traffic is due.
  std::chrono::steady_clock::time_point HandOverDue() const;
  // Worker: a command went out lately, so what arrives may be its answer.
  bool Answering() const;
  // Any thread: makes the worker's current wait return.
  void Kick();

  // Worker: what ended a wait.
  enum class Woke : std::uint8_t { Port, Kick, HungUp, Timeout };
  // Waits for bytes from the port (when `watchPort`) or a kick, at most
  // `ms` (-1: for ever). Takes the kick, if any.
  Woke WaitFor(bool watchPort, int ms);
  // Waits `ms`; false when a stop or park request came first. With
  // `kickEnds`, any kick (bytes queued) ends it early too, returning true.
  bool Pause(int ms, bool kickEnds);
  bool ParkOrStopRequested();

  // Port handle: set before Wake, cleared only after the park is acknowledged.
  platform::SerialPort port_;
  int count_ = 0;
  std::uint8_t acc_[kAccumulationSize] = {};
  // Worker: what is collected continues a CRLF line that was dropped for
  // its length, with no line end seen since.
  bool overlong_ = false;
  bool portOpen_ = false;

  std::mutex txLock_;
  std::vector<std::uint8_t> tx_;     // pending bytes
  std::vector<std::uint8_t> txOut_;  // worker: the bytes being written

  enum class State { Parked, Running };
  std::mutex stateLock_;
  std::condition_variable stateCv_;
  State requested_ = State::Parked;
  bool parkedAck_ = true;  // the worker sits at the top of its loop (or has ended)
  bool stop_ = false;

  std::atomic<Dialect> dialect_{Dialect::Crlf};

  std::mutex queueLock_;
  std::deque<Delivery> queue_;
  std::function<void()> notifyGui_;

  // Written to by QueueBytes, park and stop, so the worker can sleep in
  // poll() until there is something to do.
  int kickFd_ = -1;
  std::chrono::steady_clock::time_point lastWrite_;  // worker: when the last write ended
  // Worker: when the GUI thread was last told; under steady traffic a
  // hand-over held back is due a fixed interval after it.
  std::chrono::steady_clock::time_point lastHandOver_;
  // Atomic only for the framing tests, which post from their own thread
  // while the worker sits parked; in the program only the worker posts.
  std::atomic<bool> handOverHeld_{false};
  std::atomic<std::uint64_t> wakeups_{0};

  std::uint8_t block_[kBlockSize + 1] = {};
  std::thread thread_;
};

}  // namespace tw::link
