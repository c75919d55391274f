// The binary HID frames a HID-capable module takes on its command line:
// CC AA, total length, kind, payload, CC BB. The simulator only reads them
// back for the trace; a frame is never answered.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tw::sim::hid {

// A frame begins with these where a command would begin.
inline constexpr std::string_view kStartMarks{"\xCC\xAA", 2};
// The start marks and the length byte: enough to know where a frame ends.
inline constexpr std::size_t kHeaderSize = 3;

// How many bytes the frame whose first kHeaderSize bytes are `head` takes
// from the input, well-formed or not.
std::size_t FrameSize(std::string_view head);

// The trace line for a frame of FrameSize bytes: what it carries, or why it
// is malformed.
std::string Describe(std::string_view frame);

// The trace line for a frame whose next byte never came.
std::string Incomplete(std::string_view partial);

}  // namespace tw::sim::hid
