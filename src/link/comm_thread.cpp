#include "link/comm_thread.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace tw::link {
namespace {

// The parser compares prefixes without knowing the reply's length, and the
// log prints up to the first zero: every item carries zeros behind its bytes,
// at least one and at least up to 100 bytes from the start.
Delivery MakeDelivery(Delivery::Kind kind, const std::uint8_t* bytes, int length) {
  Delivery d;
  d.kind = kind;
  d.length = length;
  d.bytes.assign(std::max<std::size_t>(std::size_t(length) + 1, TCommThread::kReplyLineSize), 0);
  if (length > 0) std::memcpy(d.bytes.data(), bytes, std::size_t(length));
  return d;
}

}  // namespace

int FindText(const std::uint8_t* block, const char* text, int length) {
  const std::size_t m = std::strlen(text);
  if (static_cast<long long>(m) > length) return -1;
  if (m == 0) return 0;
  const int last = length - int(m);
  const auto first = static_cast<unsigned char>(text[0]);
  int i = 0;
  while (i <= last) {
    const void* hit = std::memchr(block + i, first, std::size_t(last - i + 1));
    if (!hit) return -1;
    i = int(static_cast<const std::uint8_t*>(hit) - block);
    if (std::memcmp(block + i, text, m) == 0) return i;
    ++i;
  }
  return -1;
}

bool StartsWith(const std::uint8_t* data, const char* prefix) {
  return std::memcmp(data, prefix, std::strlen(prefix)) == 0;
}

TCommThread::TCommThread(std::function<void()> notifyGui) : notifyGui_(std::move(notifyGui)) {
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
  if (port_.IsOpen()) return false;
  if (!port_.Open(name)) return false;
  port_.Configure(baud);
  dialect_.store(dialect);
  Wake();
  portOpen_ = true;
  return true;
}

void TCommThread::SetBaudRate(int baud) {
  if (!port_.IsOpen()) return;
  port_.Configure(baud);
  Wake();
  portOpen_ = true;
}

void TCommThread::ClosePort() {
  portOpen_ = false;
  Park();
  port_.Close();
}

bool TCommThread::QueueBytes(const std::uint8_t* data, int length) {
  if (!port_.IsOpen()) return false;
  if (length < 0 || (length > 0 && data == nullptr)) return false;
  std::lock_guard<std::mutex> g(txLock_);
  if (tx_.size() + std::size_t(length) > std::size_t(kTransmitGrowLimit - 1)) return false;
  tx_.insert(tx_.end(), data, data + length);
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

bool TCommThread::SleepMs(int ms) {
  std::unique_lock<std::mutex> lk(stateLock_);
  // A park cuts the sleep short too: ClosePort waits on the GUI thread, and
  // the bare dialect's pause alone would hold the window for 100 ms.
  return !stateCv_.wait_for(lk, std::chrono::milliseconds(ms),
                            [this] { return stop_ || requested_ == State::Parked; });
}

void TCommThread::Execute() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lk(stateLock_);
      // The only place a park is acknowledged: between cycles, never with a
      // read or write under way, so ClosePort may close the handle after it.
      if (requested_ == State::Parked && !parkedAck_) {
        parkedAck_ = true;
        stateCv_.notify_all();
      }
      stateCv_.wait(lk, [this] { return stop_ || requested_ == State::Running; });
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
      if (overlong_) {
        DropReceived(count_);
        overlong_ = false;
      }
      port_.Write(txOut_.data(), int(txOut_.size()));
      SleepMs(10);
      continue;
    }

    // A bare reply has no terminator; the pause lets it arrive complete.
    if (dialect_.load() == Dialect::Bare && !SleepMs(100)) continue;
    PollReceive();
    SleepMs(10);
  }
  {
    std::lock_guard<std::mutex> g(stateLock_);
    parkedAck_ = true;  // a late ClosePort must not wait for a worker that is gone
  }
  stateCv_.notify_all();
}

void TCommThread::PollReceive() {
  int n = port_.BytesWaiting();
  if (n < 0) n = 0;  // unplugged: the device cannot be asked, nothing arrives
  if (n > kBlockSize) {
    port_.DiscardInput();
    return;
  }
  if (n == 0) return;
  std::memset(block_, 0, sizeof block_);
  const int r = port_.Read(block_, n);
  AppendReceived(block_, r);
  if (r > 0) Post(MakeDelivery(Delivery::Kind::Block, block_, r));
  FrameReplies();
}

void TCommThread::AppendReceived(const std::uint8_t* bytes, int r) {
  if (r <= 0) return;
  const int room = (kAccumulationSize - 1) - count_;
  const int take = std::min(r, std::max(room, 0));
  if (take > 0) std::memcpy(acc_ + count_, bytes, std::size_t(take));
  count_ += take;
}

void TCommThread::DropReceived(int n) {
  n = std::clamp(n, 0, count_);
  if (n == count_) {
    std::memset(acc_, 0, sizeof acc_);
    count_ = 0;
    return;
  }
  std::memmove(acc_, acc_ + n, std::size_t(count_ - n));
  std::memset(acc_ + (count_ - n), 0, std::size_t(n));
  count_ -= n;
}

void TCommThread::FrameReplies() {
  while (count_ >= 4) {
    // Read every time: a model change applies from the next reply on.
    if (dialect_.load() == Dialect::Bare) {
      Post(MakeDelivery(Delivery::Kind::Reply, acc_, count_));
      DropReceived(count_);
      continue;
    }
    if (acc_[0] == '\r' || acc_[0] == '\n') {
      DropReceived(1);
      overlong_ = false;
      continue;
    }
    const int k = FindText(acc_, "\r\n", count_);
    if (k >= 0) {
      Post(MakeDelivery(Delivery::Kind::Reply, acc_, k));
      DropReceived(k + 2);
      overlong_ = false;
      continue;
    }
    if (count_ <= kCrlfLineLimit) break;  // a line still arriving
    DropReceived(count_);                 // noise that will never make a line
    overlong_ = true;
  }
}

void TCommThread::Post(Delivery&& d) {
  bool first;
  {
    std::lock_guard<std::mutex> g(queueLock_);
    first = queue_.empty();
    queue_.push_back(std::move(d));
  }
  // Once per batch: the GUI takes everything queued when it runs. Called
  // outside the lock, since the notifier takes locks of its own.
  if (first && notifyGui_) notifyGui_();
}

}  // namespace tw::link
