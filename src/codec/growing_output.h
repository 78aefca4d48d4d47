// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The buffer that inflate and LZMA decode into. It grows with what the data
// really yields, never on the strength of a length that a file merely
// claims: each call of the decoder gets as much room again as it has filled
// so far (64 KiB at first), so a lie costs a few doublings of real output
// and never a buffer the data does not fill.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "platform/memory.h"

namespace quarrimo {

// zlib counts its buffers in 32-bit units: no decoder call is given more
// input or room than this.
inline constexpr std::size_t kDecoderChunk = std::size_t{1} << 30;

// `compressed` × `ratio` + `slack`, or the largest size where that would
// overflow: what data of that size may (or usually does) decode to.
constexpr std::size_t ScaledSize(std::size_t compressed, std::size_t ratio, std::size_t slack) {
  return compressed > (std::numeric_limits<std::size_t>::max() - slack) / ratio
             ? std::numeric_limits<std::size_t>::max()
             : compressed * ratio + slack;
}

// Appends at most `limit` bytes to a byte vector (std::vector or MovieBytes).
template <class Buffer>
class GrowingOutput {
 public:
  GrowingOutput(Buffer& out, std::size_t limit) : out_(out), start_(out.size()), limit_(limit) {}

  // Reserves `expected` bytes beyond the start at once, on huge pages where
  // they matter; throws std::bad_alloc as reserve does.
  void Reserve(std::size_t expected) {
    out_.reserve(start_ + expected);
    AdviseHugePages(out_.data() + start_, out_.capacity() - start_);
  }

  std::size_t produced() const { return out_.size() - start_; }
  bool full() const { return produced() >= limit_; }

  // Room for the decoder's next call, appended to the buffer: as much again
  // as it has produced, at least 64 KiB, at most `most`, within the limit.
  // Empty when full.
  std::span<std::uint8_t> Room(std::size_t most = kDecoderChunk) {
    constexpr std::size_t kFirstStep = std::size_t{1} << 16;
    return Open(
        std::min({limit_ - std::min(produced(), limit_), std::max(produced(), kFirstStep), kDecoderChunk, most}));
  }
  // All the room up to the limit, for a decoder that takes the whole stream
  // in one call.
  std::span<std::uint8_t> AllRoom() { return Open(limit_ - std::min(produced(), limit_)); }
  // Keeps the first `written` bytes of the room last given and drops the rest.
  void Keep(std::size_t written) { out_.resize(room_start_ + written); }

 private:
  std::span<std::uint8_t> Open(std::size_t size) {
    room_start_ = out_.size();
    out_.resize(room_start_ + size);
    return std::span<std::uint8_t>(out_.data() + room_start_, size);
  }

  Buffer& out_;
  std::size_t start_;
  std::size_t limit_;
  std::size_t room_start_ = 0;
};

}  // namespace quarrimo
