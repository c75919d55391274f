// The link worker: one thread that does every read and write on the open
// serial port, feeds what arrives to a ReplyFramer and hands the blocks and
// replies over to the GUI thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "link/reply_framer.h"
#include "platform/port.h"

namespace tw::link {

class TCommThread {
 public:
  static constexpr int kTransmitSize = 1000;       // 999 pending bytes + zero
  static constexpr int kTransmitGrowLimit = 65536; // a whole command may grow it to this
  static constexpr int kBlockSize = 5000;  // more waiting than this is discarded unread
  static constexpr int kAccumulationSize = ReplyFramer::kAccumulationSize;
  static constexpr int kReplyLineSize = ReplyFramer::kReplyLineSize;
  static constexpr int kCrlfLineLimit = ReplyFramer::kCrlfLineLimit;
  // Under steady traffic with no command answered lately, small blocks of
  // whole lines are read this often, and the GUI thread is told of new
  // deliveries no more often than the second.
  static constexpr int kSteadyReadPauseMs = 25;
  static constexpr int kSteadyHandOverMs = 25;

  // `notifyGui` is called from the worker when the delivery queue turns
  // non-empty; it must arrange for Deliver() to run on the GUI thread soon.
  // The worker does all its I/O through `port` (the system's serial port unless a
  // test scripts one). The thread starts parked.
  explicit TCommThread(std::function<void()> notifyGui,
                       std::unique_ptr<platform::Port> port = platform::MakeSerialPort());
  // Stops the worker and joins it (closing the port first if open).
  ~TCommThread();
  TCommThread(const TCommThread&) = delete;
  TCommThread& operator=(const TCommThread&) = delete;

  // --- GUI thread ---
  // False when the port does not open or does not take the line settings
  // and the rate (it is closed again then); LastOpenFailure says why.
  [[nodiscard]] bool OpenPort(const std::string& name, int baud, Dialect dialect);
  // Why the last OpenPort or SetBaudRate failed.
  const platform::OpenFailure& LastOpenFailure() const { return port_->LastOpenFailure(); }
  // False, and nothing done, with no port open. False too when the driver
  // refuses the rate or holds another; the port stays open and running
  // then, at whatever rate the driver holds.
  [[nodiscard]] bool SetBaudRate(int baud);
  // Also after the device went away: that frees the handle, and only then
  // can the port be opened again. A loss not yet taken off the queue goes
  // with the port it was about.
  void ClosePort();
  bool PortOpen() const { return portOpen_; }
  // The worker found the device gone and parked itself; it stays so until
  // ClosePort. Queueing is refused meanwhile.
  bool PortGone() const { return gone_.load(); }
  void SetDialect(Dialect d) { dialect_.store(d); }
  Dialect GetDialect() const { return dialect_.load(); }

  // Appends whole or not at all, so a command never reaches the module torn:
  // past kTransmitSize - 1 pending bytes the buffer grows, up to
  // kTransmitGrowLimit - 1. False, nothing queued, when no port is open, the
  // device is gone, or the append would pass that.
  bool QueueBytes(const std::uint8_t* data, int length);
  // Takes every queued delivery off in order and hands it to `sink`.
  void Deliver(const std::function<void(const Delivery&)>& sink);
  // Stop request and join; idempotent. The destructor calls it.
  void Stop();

  // Times the worker came back from waiting, for any reason: an idle open
  // port must not make it grow.
  std::uint64_t Wakeups() const { return wakeups_.load(std::memory_order_relaxed); }
  // Bytes queued and not yet taken by the worker for writing.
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
  // The framer reads the dialect the GUI thread set before each batch, and
  // the sink again after each reply.
  void TakeReplies();
  void EndBareAnswer();
  // Worker: hands over what came before, then the loss, and parks: a dead
  // descriptor reports its hang-up at once every time it is asked, so any
  // loop left running on it spins.
  void ReportGone();
  void Park();   // GUI thread: request park and wait for the acknowledgement
  void Wake();
  void Post(Delivery&& d);
  // Worker: tells the GUI thread there is something to take.
  void HandOver();
  // Worker: when a hand-over held back under steady traffic is due.
  std::chrono::steady_clock::time_point HandOverDue() const;
  // Worker: a command went out lately, so what arrives may be its answer.
  bool Answering() const;

  using Woke = platform::Port::Woke;
  // Waits for bytes from the port (when `watchPort`) or a kick, at most
  // `ms` (-1: for ever), and less when a held hand-over falls due first.
  // Takes the kick, if any.
  Woke WaitFor(bool watchPort, int ms);
  // Waits `ms`; false when a stop or park request came first. With
  // `kickEnds`, any kick (bytes queued) ends it early too, returning true.
  bool Pause(int ms, bool kickEnds);
  bool ParkOrStopRequested();

  // Opened before Wake, closed only after the park is acknowledged.
  std::unique_ptr<platform::Port> port_;
  ReplyFramer framer_;      // worker only
  ReplyFramer::Sink sink_;  // worker: Post, then the dialect again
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
  // Set by the worker as it reports the loss, cleared by OpenPort while it
  // is parked.
  std::atomic<bool> gone_{false};

  std::mutex queueLock_;
  std::deque<Delivery> queue_;
  std::function<void()> notifyGui_;

  std::chrono::steady_clock::time_point lastWrite_;  // worker: when the last write ended
  // Worker: when the GUI thread was last told; under steady traffic a
  // hand-over held back is due a fixed interval after it.
  std::chrono::steady_clock::time_point lastHandOver_;
  bool untoldBatch_ = false;  // worker: a batch queued that the GUI thread has not been told of
  std::atomic<std::uint64_t> wakeups_{0};

  std::uint8_t block_[kBlockSize] = {};
  std::thread thread_;
};

}  // namespace tw::link
