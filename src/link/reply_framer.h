// Reply framing: the module's bytes, as they arrive, cut into replies in
// either dialect. A value with no thread and no clock: the worker feeds it
// what each read brought, and the tests, the fuzz target and the benchmark
// feed it directly.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/port.h"

namespace tw::link {

// How the module ends its answers: CR LF lines, or nothing at all.
enum class Dialect : std::uint8_t { Crlf, Bare };

// First position of `text` inside the first `length` bytes of `block`, or -1.
int FindText(const std::uint8_t* block, const char* text, int length);
// Byte comparison over the prefix's length (reads that many bytes of data).
bool StartsWith(const std::uint8_t* data, const char* prefix);

// One item handed from the worker to the GUI thread.
struct Delivery {
  // PortGone: the device went away (`loss` says how); it comes after every
  // block and reply read before, and is the worker's last word on that port.
  enum class Kind : std::uint8_t { Block, Reply, PortGone };
  Kind kind;
  // Block: the bytes read in one poll (the log shows every one of them).
  // Reply: the reply's bytes. In both, `bytes` holds the `length`
  // bytes followed by zero bytes up to at least 100 bytes from the start, and
  // never fewer than one, so prefix tests may read past the end.
  std::vector<std::uint8_t> bytes;
  int length = 0;
  platform::PortLoss loss;  // PortGone only
};

// `length` bytes as an item, with the padding Delivery promises.
Delivery MakeDelivery(Delivery::Kind kind, const std::uint8_t* bytes, int length);

class ReplyFramer {
 public:
  static constexpr int kAccumulationSize = 10000;  // 9999 unframed bytes at most
  static constexpr int kReplyLineSize = 100;       // the least a delivery's bytes hold
  static constexpr int kCrlfLineLimit = 500;       // longer without a line end is noise

  // Called with each reply, in order. It may change the dialect, and must
  // touch nothing else of the framer that calls it.
  using Sink = std::function<void(Delivery&&)>;

  // Read before every reply, so a sink that changes it (the GUI picking
  // another model) changes how the next reply of the same batch is cut.
  void SetDialect(Dialect d) { dialect_ = d; }
  Dialect GetDialect() const { return dialect_; }

  // Adds received bytes behind the unframed ones, as many as fit in
  // kAccumulationSize - 1; the rest is lost.
  void Append(const std::uint8_t* bytes, int n);
  // Every reply the unframed bytes hold goes to `sink`; what cannot make a
  // reply yet stays. Nothing is framed from fewer than four bytes.
  void TakeReplies(const Sink& sink);
  // Bare dialect: the line has gone quiet, so the answer is over. Frames as
  // TakeReplies does, then hands over what is left as a reply of its own,
  // however short: an "OK" kept back would stand in front of the next answer
  // and hide its keyword.
  void EndBareAnswer(const Sink& sink);
  // A command goes out: the tail of a CRLF line already dropped for its
  // length is noise, not the start of this command's answer, and goes.
  void CommandSent();
  // Forgets the first `n` unframed bytes (all of them when n >= Count()).
  void Drop(int n);

  // The unframed bytes: Count() of them from Unframed(), zeros behind them up
  // to kAccumulationSize.
  int Count() const { return count_; }
  const std::uint8_t* Unframed() const { return acc_; }

 private:
  Dialect dialect_ = Dialect::Crlf;
  int count_ = 0;
  // What is collected continues a CRLF line that was dropped for its length,
  // with no line end seen since.
  bool overlong_ = false;
  std::uint8_t acc_[kAccumulationSize] = {};
};

}  // namespace tw::link
