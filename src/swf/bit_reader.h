// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fields of SWF records, which mix bit fields (RECT, MATRIX, CXFORM, the
// shape records) with whole-byte fields: bit fields are most significant bit
// first, unsigned (UB), signed in two's complement (SB), or 16.16 fixed point
// (FB), each of a width the record gives; a byte field starts at the next
// whole byte and is little-endian. Reading past the end throws the
// ProblemError that ByteReader throws (kTagTruncated), with the offset (in the
// span given, usually a tag's whole body) of the byte the field needed;
// nothing here touches memory outside the span.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"
#include "swf/problem.h"

namespace quarrimo {

class BitReader {
 public:
  explicit BitReader(ByteView data) : data_(data) {}
  // Reads `data` from byte `first` on; offsets stay those of `data`, so a
  // record read from the middle of a body reports where in the body it broke.
  BitReader(ByteView data, std::size_t first) : data_(data), pos_(first) {}

  // Up to 32 bits as an unsigned number (a wider field keeps its low 32).
  std::uint32_t ub(unsigned bits) {
    std::uint32_t value = 0;
    while (bits > 0) {
      if (pos_ >= data_.size()) throw Short(1);
      const unsigned left = 8 - bit_;
      const unsigned take = bits < left ? bits : left;
      const unsigned chunk = (data_[pos_] >> (left - take)) & ((1u << take) - 1);
      value = value << take | chunk;
      bits -= take;
      bit_ += take;
      if (bit_ == 8) {
        bit_ = 0;
        ++pos_;
      }
    }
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
  bool flag() { return ub(1) != 0; }
  // Passes over `bits` bits, throwing as reading them would.
  void SkipBits(std::uint64_t bits) {
    const std::uint64_t at = std::uint64_t{pos_} * 8 + bit_ + bits;
    if (at > std::uint64_t{data_.size()} * 8) {
      pos_ = data_.size();
      bit_ = 0;
      throw Short(1);
    }
    pos_ = static_cast<std::size_t>(at / 8);
    bit_ = static_cast<unsigned>(at % 8);
  }

  // The next field starts at a whole byte, as records after bit fields do.
  void Align() {
    if (bit_ != 0) ++pos_;
    bit_ = 0;
  }
  // Bytes taken so far, the byte a field ended inside counted whole: where
  // the next whole-byte field begins.
  std::size_t BytesUsed() const { return pos_ + (bit_ != 0 ? 1 : 0); }
  std::size_t size() const { return data_.size(); }
  // Whole bytes after the one a bit field ended inside.
  std::size_t remaining() const { return data_.size() - std::min(BytesUsed(), data_.size()); }
  ByteView data() const { return data_; }

  // Whole-byte fields, each starting at the next whole byte.
  std::uint8_t u8() { return bytes(1)[0]; }
  std::uint16_t u16le() { return LoadLe16(bytes(2).data()); }
  std::int16_t s16le() { return static_cast<std::int16_t>(u16le()); }
  std::uint32_t u32le() { return LoadLe32(bytes(4).data()); }
  std::int32_t s32le() { return static_cast<std::int32_t>(u32le()); }
  ByteView bytes(std::size_t n) {
    Align();
    if (pos_ > data_.size() || n > data_.size() - pos_) throw Short(n);
    const ByteView v = data_.subspan(pos_, n);
    pos_ += n;
    return v;
  }
  ByteView rest() { return bytes(remaining()); }

 private:
  ProblemError Short(std::size_t needed) const {
    const std::size_t at = std::min(pos_, data_.size());
    return ProblemError(ReadCode::kTagTruncated, {.offset = at, .needed = needed, .available = data_.size() - at});
  }

  ByteView data_;
  std::size_t pos_ = 0;  // the byte the next bit is in
  unsigned bit_ = 0;     // bits of it already taken
};

}  // namespace quarrimo
