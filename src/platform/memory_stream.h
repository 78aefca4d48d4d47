#pragma once
// Our stand-in for the memory stream that holds an item's bytes: the bytes
// (often pieces of the movie itself, see ItemBytes) with a read position.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/item_bytes.h"

namespace quarrimo {

class MemoryStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> bytes) : MemoryStream(ItemBytes(std::move(bytes))) {}
  // The position starts at the end, where a stream that was just written leaves it.
  explicit MemoryStream(ItemBytes bytes) : data_(std::move(bytes)), position_(data_.Size()) {}

  // All bytes in one span (pieces are joined once, on first asking).
  std::span<const std::uint8_t> Bytes() const { return data_.Contiguous(); }
  // The bytes as pieces, in order: what saving writes.
  std::span<const ByteSpan> Pieces() const { return data_.Pieces(); }
  ItemBytes& Data() { return data_; }
  const ItemBytes& Data() const { return data_; }

  std::size_t Size() const { return data_.Size(); }
  std::size_t Position() const { return position_; }
  void SetPosition(std::size_t p) { position_ = p < data_.Size() ? p : data_.Size(); }

 private:
  ItemBytes data_;
  std::size_t position_ = 0;
};

}  // namespace quarrimo
