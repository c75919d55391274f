// What the fuzz targets share: reading an input as a few control bytes and
// records, cutting a byte stream at points a seed decides, and turning a
// broken invariant into a crash that libFuzzer keeps as a reproducer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tw::fuzz {

// Not assert(): it must hold in every build, and the message says which.
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

inline void Require(bool holds, const char* what) {
  if (!holds) Broken(what);
}

// Takes an input apart from the front. Past its end every byte reads as 0
// and every record as empty, so a truncated input is still a whole case.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  bool Empty() const { return pos_ >= size_; }

  // One length byte, then that many bytes (fewer if the input ends). The
  // length 0xFF takes all that is left, so the last record may be long.
  std::string_view Record() {
    const std::size_t want = Byte();
    const std::size_t left = size_ - pos_;
    const std::size_t n = want == 0xFF || want > left ? left : want;
    std::string_view r(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return r;
  }

  std::string_view Rest() {
    std::string_view r(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    pos_ = size_;
    return r;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The same cut points for the same seed on every run and machine.
class Cuts {
 public:
  explicit Cuts(std::uint32_t seed) : state_(seed * 2654435761u + 1) {
    if (state_ == 0) state_ = 1;  // xorshift would stay at zero
  }

  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }

  // Mostly short pieces, now and then a long one: the reader of a port sees
  // single bytes as often as whole bursts.
  std::size_t Length() {
    const std::uint32_t r = Next();
    static constexpr std::uint32_t kLongest[] = {4, 32, 600, 6000};
    return 1 + (r >> 2) % kLongest[r & 3];
  }

 private:
  std::uint32_t state_;
};

}  // namespace tw::fuzz
