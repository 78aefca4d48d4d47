// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small bounded little-endian reader over one span. Reading past the end
// throws a ProblemError (kTagTruncated) saying where and how much was
// missing; nothing here ever touches memory outside the span.

#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"
#include "swf/problem.h"

namespace quarrimo {

class ByteReader {
 public:
  explicit ByteReader(ByteView data) : data_(data) {}

  std::size_t size() const { return data_.size(); }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return data_.size() - pos_; }
  ByteView data() const { return data_; }

  void skip(std::size_t n) { need(n); pos_ += n; }

  std::uint8_t u8() {
    need(1);
    return data_[pos_++];
  }
  std::uint16_t u16le() {
    need(2);
    const std::uint16_t v = LoadLe16(data_.data() + pos_);
    pos_ += 2;
    return v;
  }
  std::uint32_t u32le() {
    need(4);
    const std::uint32_t v = LoadLe32(data_.data() + pos_);
    pos_ += 4;
    return v;
  }
  ByteView bytes(std::size_t n) {
    need(n);
    const ByteView v = data_.subspan(pos_, n);
    pos_ += n;
    return v;
  }
  ByteView rest() { return bytes(remaining()); }
  ByteReader sub(std::size_t n) { return ByteReader(bytes(n)); }

 private:
  void need(std::size_t n) const {
    if (n > data_.size() - pos_) throw ProblemError(ReadCode::kTagTruncated, {.offset = pos_, .needed = n, .available = data_.size() - pos_});
  }

  ByteView data_;
  std::size_t pos_ = 0;
};

}  // namespace quarrimo
