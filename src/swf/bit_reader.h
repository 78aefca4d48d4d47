// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bit fields of SWF records (RECT, and the shapes and matrices that
// pack their numbers the same way): most significant bit first, unsigned
// (UB), signed in two's complement (SB), and 16.16 fixed point (FB), each of
// a width the record gives. Reading past the end throws the ProblemError
// that ByteReader throws (kTagTruncated), with the offset of the byte the
// field needed; nothing here touches memory outside the span.

#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"
#include "swf/problem.h"

namespace quarrimo {

class BitReader {
 public:
  explicit BitReader(ByteView data) : data_(data) {}

  // Up to 32 bits as an unsigned number.
  std::uint32_t ub(unsigned bits) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < bits; ++i) value = value << 1 | bit();
    return value;
  }
  // Up to 32 bits in two's complement, the top one the sign.
  std::int32_t sb(unsigned bits) {
    if (bits == 0) return 0;
    const std::uint32_t raw = ub(bits);
    if (bits < 32 && (raw >> (bits - 1)) != 0)
      return static_cast<std::int32_t>(raw | ~((std::uint32_t{1} << bits) - 1));
    return static_cast<std::int32_t>(raw);
  }
  // Up to 32 bits of 16.16 fixed point, as its raw signed value.
  std::int32_t fb(unsigned bits) { return sb(bits); }
  bool flag() { return bit() != 0; }

  // The next field starts at a whole byte, as records after bit fields do.
  void Align() {
    if (bit_ != 0) ++pos_;
    bit_ = 0;
  }
  // Bytes taken so far, the byte a field ended inside counted whole.
  std::size_t BytesUsed() const { return pos_ + (bit_ != 0 ? 1 : 0); }

 private:
  std::uint32_t bit() {
    if (pos_ >= data_.size())
      throw ProblemError(ReadCode::kTagTruncated, {.offset = pos_, .needed = 1, .available = 0});
    const std::uint32_t b = (data_[pos_] >> (7 - bit_)) & 1u;
    if (++bit_ == 8) {
      bit_ = 0;
      ++pos_;
    }
    return b;
  }

  ByteView data_;
  std::size_t pos_ = 0;  // the byte the next bit is in
  unsigned bit_ = 0;     // bits of it already taken
};

}  // namespace quarrimo
