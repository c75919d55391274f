#include "link/comm_thread.h"

#include <algorithm>
#include <chrono>

namespace tw::link {
namespace {

using Clock = std::chrono::steady_clock;

// A CRLF-dialect read is followed by a pause, cut short by queued bytes
// (the next command of a sequence goes out at once). Under steady traffic
// it sets how often the worker, and after it the window, wakes: a small
// read that ended on a line end, with no command answered for a while, waits
// the long pause, about as long as the window waits between two pictures of
// its log, so each picture has its text and no wake-up goes unused. A line
// still arriving, an answer that may have more lines to come, or a block big
// enough that the line discipline's 4 KB could fill before the long pause
// ends is read again after the short one, as every block was before.
constexpr int kReadPauseMs = 10;
constexpr int kSteadyReadPauseMs = TCommThread::kSteadyReadPauseMs;
constexpr int kBusyBlockBytes = 2048;
constexpr int kAnswerWindowMs = 1000;
// With no answer awaited, the GUI thread is told of new deliveries no more
// often than this: at the fastest rates a read comes every 10 ms, and each
// hand-over wakes the window. Around commands, and after a quiet spell, it
// is told at once.
constexpr int kSteadyHandOverMs = TCommThread::kSteadyHandOverMs;

// A bare reply has no terminator: it is closed no sooner than this long
// after the command went out, 10 ms for the write to settle and 100 for the
// module to answer, as the cycle of write, pause and poll always read it.
// Bytes nobody asked for get the 100 ms from their first byte on.
constexpr int kBareAnswerMs = 110;
constexpr int kBareSettleMs = 100;
// ... and no sooner than the line has been quiet this long: a module that
// answers late or in pieces is read whole, instead of cut at the mark with
// its tail standing in front of the next answer. A few characters at the
// line's rate, plus what a USB adapter may hold bytes back (an FTDI chip's
// latency timer is 16 ms) and a busy machine may keep the module's side
// from running. An answer that is all in before the mark closes at the mark.
constexpr int kQuietChars = 4;
constexpr int kQuietHoldMs = 60;
// The rate assumed when the port cannot tell (a FIFO): the slowest offered.
constexpr int kSlowestRate = 2400;

}  // namespace

TCommThread::TCommThread(std::function<void()> notifyGui, std::unique_ptr<platform::Port> port)
    : port_(std::move(port)), notifyGui_(std::move(notifyGui)) {
  sink_ = [this](Delivery&& d) {
    Post(std::move(d));
    framer_.SetDialect(dialect_.load());
  };
  tx_.reserve(kTransmitSize);
  txOut_.reserve(kTransmitSize);
  thread_ = std::thread(&TCommThread::Execute, this);
}

TCommThread::~TCommThread() {
  ClosePort();
  Stop();
}

// ---------------------------------------------------------------- GUI thread

bool TCommThread::OpenPort(const std::string& name, int baud, Dialect dialect) {
  // Replacing the handle under a running worker is exactly what the park
  // protocol exists to prevent; the caller closes first.
  if (port_->IsOpen()) return false;
  if (!port_->Open(name)) return false;
  gone_.store(false);
  // A line at a rate other than the one chosen is no open line: every byte
  // either way would be garbage.
  if (port_->IsTerminal() && !port_->Configure(baud)) {
    port_->Close();
    return false;
  }
  dialect_.store(dialect);
  Wake();
  portOpen_ = true;
  return true;
}

bool TCommThread::SetBaudRate(int baud) {
  // Woken on a dead device, the worker would only find it gone again.
  if (!port_->IsOpen() || gone_.load()) return false;
  const bool taken = !port_->IsTerminal() || port_->Configure(baud);
  Wake();
  portOpen_ = true;
  return taken;
}

void TCommThread::ClosePort() {
  portOpen_ = false;
  Park();
  port_->Close();
  gone_.store(false);
  // Whoever closes knows the port is closed: a loss still queued would
  // otherwise reach the GUI after a reopen and close the new port.
  std::lock_guard<std::mutex> g(queueLock_);
  std::erase_if(queue_, [](const Delivery& d) { return d.kind == Delivery::Kind::PortGone; });
}

bool TCommThread::QueueBytes(const std::uint8_t* data, int length) {
  if (!port_->IsOpen() || gone_.load()) return false;
  if (length < 0 || (length > 0 && data == nullptr)) return false;
  {
    std::lock_guard<std::mutex> g(txLock_);
    if (tx_.size() + std::size_t(length) > std::size_t(kTransmitGrowLimit - 1)) return false;
    tx_.insert(tx_.end(), data, data + length);
  }
  port_->Kick();
  return true;
}

void TCommThread::Deliver(const std::function<void(const Delivery&)>& sink) {
  std::deque<Delivery> items;
  {
    std::lock_guard<std::mutex> g(queueLock_);
    items.swap(queue_);
  }
  // Outside the lock: the sink (log, parser) may take its time while the
  // worker goes on posting.
  for (const auto& d : items) sink(d);
}

void TCommThread::Stop() {
  {
    std::lock_guard<std::mutex> g(stateLock_);
    stop_ = true;
  }
  stateCv_.notify_all();
  port_->Kick();
  if (thread_.joinable()) thread_.join();
}

int TCommThread::PendingTransmit() {
  std::lock_guard<std::mutex> g(txLock_);
  return int(tx_.size());
}

void TCommThread::Park() {
  std::unique_lock<std::mutex> lk(stateLock_);
  requested_ = State::Parked;
  stateCv_.notify_all();
  port_->Kick();
  stateCv_.wait(lk, [this] { return parkedAck_; });
}

void TCommThread::Wake() {
  {
    std::lock_guard<std::mutex> g(stateLock_);
    requested_ = State::Running;
  }
  stateCv_.notify_all();
}

// ------------------------------------------------------------------- worker

bool TCommThread::ParkOrStopRequested() {
  std::lock_guard<std::mutex> g(stateLock_);
  return stop_ || requested_ == State::Parked;
}

TCommThread::Woke TCommThread::WaitFor(bool watchPort, int ms) {
  // A held-back hand-over shortens the wait; both callers take a time-out
  // as "look again".
  const auto handOverDue = HandOverDue();
  if (untoldBatch_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(handOverDue - Clock::now()).count();
    if (ms < 0 || left < ms) ms = int(std::max<decltype(left)>(left, 0));
  }
  const Woke woke = port_->Wait(watchPort, ms);
  wakeups_.fetch_add(1, std::memory_order_relaxed);
  if (untoldBatch_ && Clock::now() >= handOverDue) HandOver();
  return woke;
}

bool TCommThread::Pause(int ms, bool kickEnds) {
  // A park or stop cuts every pause short: ClosePort waits on the GUI
  // thread, and the bare dialect's settle alone would hold the window for
  // 100 ms.
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return true;
    if (WaitFor(false, int(left)) != Woke::Kick) continue;
    if (ParkOrStopRequested()) return false;
    if (kickEnds) return true;
  }
}

void TCommThread::Execute() {
  for (;;) {
    // Nothing is held back over a park: the GUI thread takes what came
    // before the port closed.
    if (untoldBatch_ && ParkOrStopRequested()) HandOver();
    {
      std::unique_lock<std::mutex> lk(stateLock_);
      // The only place a park is acknowledged: between cycles, never with a
      // read or write under way, so ClosePort may close the handle after it.
      if (requested_ == State::Parked && !parkedAck_) {
        parkedAck_ = true;
        stateCv_.notify_all();
      }
      if (stop_ || requested_ != State::Running) {
        stateCv_.wait(lk, [this] { return stop_ || requested_ == State::Running; });
        wakeups_.fetch_add(1, std::memory_order_relaxed);
      }
      if (stop_) break;
      parkedAck_ = false;
    }

    txOut_.clear();
    {
      std::lock_guard<std::mutex> g(txLock_);
      txOut_.swap(tx_);  // written outside the lock: queueing never waits for the line
    }
    if (!txOut_.empty()) {
      // The tail of a line already thrown away as too long is noise, not
      // the start of the answer to this command: kept, it would stand in
      // front of that answer and hide its keyword.
      framer_.CommandSent();
      // A short count means the device went away or stalled past the
      // limit: the rest can never arrive, and the next read or wait finds
      // the port hung up. Nothing else to do with it here.
      [[maybe_unused]] const int written = port_->Write(txOut_.data(), int(txOut_.size()));
      lastWrite_ = Clock::now();
      if (port_->Lost()) ReportGone();
      continue;  // while bytes keep being queued, every cycle writes
    }

    // Nothing to write: sleep until the module sends or the GUI thread asks.
    switch (WaitFor(true, -1)) {
      case Woke::Kick:
      case Woke::Timeout:
        continue;
      case Woke::HungUp:
        ReportGone();
        continue;
      case Woke::Readable:
        break;
    }
    if (dialect_.load() == Dialect::Bare) {
      ReceiveBareAnswer();
    } else {
      const int read = PollReceive();
      const bool steady = framer_.Count() == 0 && read < kBusyBlockBytes && !Answering();
      if (!port_->Lost()) Pause(steady ? kSteadyReadPauseMs : kReadPauseMs, true);
    }
    if (port_->Lost()) ReportGone();
  }
  if (untoldBatch_) HandOver();
  {
    std::lock_guard<std::mutex> g(stateLock_);
    parkedAck_ = true;  // a late ClosePort must not wait for a worker that is gone
  }
  stateCv_.notify_all();
}

void TCommThread::ReceiveBareAnswer() {
  using std::chrono::milliseconds;
  const auto start = Clock::now();
  const auto answerDue = lastWrite_ + milliseconds(kBareAnswerMs);
  const auto notBefore = start < answerDue ? answerDue : start + milliseconds(kBareSettleMs);
  const auto quiet = QuietTime();
  auto lastByte = start;
  int taken = 0;
  // Read as the bytes come, so that their silence can be timed; framing
  // waits for the end.
  for (bool portReady = true;;) {
    const int r = ReadWaiting();
    if (r > 0) {
      taken += r;
      lastByte = Clock::now();
    } else if (portReady || port_->Lost()) {
      break;  // readable yet nothing there, or gone
    }
    // A line that never rests (data, not an answer) is closed before the
    // next read could overflow what is collected.
    if (framer_.Count() > kAccumulationSize - 1 - kBlockSize) break;
    const auto left = std::chrono::ceil<milliseconds>(std::max(notBefore, lastByte + quiet) - Clock::now()).count();
    if (left <= 0) break;
    const Woke woke = WaitFor(true, int(left));
    // A kick is the next command, a park or a stop: what came so far is
    // the answer to the command before it.
    if (woke == Woke::Kick || woke == Woke::HungUp) break;
    portReady = woke == Woke::Readable;
  }
  EndBareAnswer();
  // A port that says it is readable and gives nothing must not spin us.
  if (taken == 0 && !port_->Lost()) Pause(kBareSettleMs, true);
}

void TCommThread::ReportGone() {
  // The answer under way is all there will be of it; half a CRLF line from
  // a device that is gone must not stand in front of the next one's first.
  if (dialect_.load() == Dialect::Bare) EndBareAnswer();
  framer_.Drop(framer_.Count());
  {
    // Written to no device: the next port opened may be another one.
    std::lock_guard<std::mutex> g(txLock_);
    tx_.clear();
  }
  gone_.store(true);
  Delivery d;
  d.kind = Delivery::Kind::PortGone;
  d.bytes.assign(ReplyFramer::kReplyLineSize, 0);
  d.loss = port_->Lost();
  if (!d.loss) d.loss.sign = platform::PortLoss::Sign::kHungUp;  // a Port that said so in Wait alone
  Post(std::move(d));
  // At once, not held back like steady traffic: the window must stop
  // treating the port as open.
  if (untoldBatch_) HandOver();
  std::lock_guard<std::mutex> g(stateLock_);
  // Parked as ClosePort would park it; a park or stop already asked for
  // stands as it is.
  requested_ = State::Parked;
}

std::chrono::steady_clock::duration TCommThread::QuietTime() {
  int rate = port_->Rate();
  if (rate <= 0) rate = kSlowestRate;
  // 10 bits a character: start, 8 data, stop.
  return std::chrono::microseconds(std::int64_t(kQuietChars) * 10 * 1000000 / rate) +
         std::chrono::milliseconds(kQuietHoldMs);
}

void TCommThread::TakeReplies() {
  framer_.SetDialect(dialect_.load());
  framer_.TakeReplies(sink_);
}

void TCommThread::EndBareAnswer() {
  framer_.SetDialect(dialect_.load());
  framer_.EndBareAnswer(sink_);
}

int TCommThread::PollReceive() {
  const int r = ReadWaiting();
  TakeReplies();
  return r;
}

int TCommThread::ReadWaiting() {
  int n = port_->BytesWaiting();
  if (n < 0) n = 0;  // unplugged: the device cannot be asked, nothing arrives
  if (n > kBlockSize) {
    port_->DiscardInput();
    return n;
  }
  if (n == 0) return 0;
  const int r = port_->Read(block_, n);
  framer_.Append(block_, r);
  if (r > 0) Post(MakeDelivery(Delivery::Kind::Block, block_, r));
  return r;
}

void TCommThread::Post(Delivery&& d) {
  bool first;
  {
    std::lock_guard<std::mutex> g(queueLock_);
    first = queue_.empty();
    queue_.push_back(std::move(d));
  }
  // Once per batch: the GUI takes everything queued when it runs. A batch
  // it was told of and has not taken yet needs no word.
  if (!notifyGui_ || (!first && !untoldBatch_)) return;
  // Held, WaitFor hands it over when it is due.
  if (Answering() || Clock::now() >= HandOverDue()) {
    HandOver();
  } else {
    untoldBatch_ = true;
  }
}

void TCommThread::HandOver() {
  untoldBatch_ = false;
  lastHandOver_ = Clock::now();
  // Outside every lock of ours, since the notifier takes locks of its own.
  if (notifyGui_) notifyGui_();
}

std::chrono::steady_clock::time_point TCommThread::HandOverDue() const {
  return lastHandOver_ + std::chrono::milliseconds(kSteadyHandOverMs);
}

bool TCommThread::Answering() const {
  return Clock::now() - lastWrite_ < std::chrono::milliseconds(kAnswerWindowMs);
}

}  // namespace tw::link
