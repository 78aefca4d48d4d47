#pragma once
// Our stand-in for the memory stream that holds an item's bytes: a byte
// buffer with a read/write position.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quarrimo {

class MemoryStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> bytes)
      : data_(std::move(bytes)), position_(data_.size()) {}

  // Writes at the end, as every item builder does, and leaves the position there.
  void Write(std::span<const std::uint8_t> bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    position_ = data_.size();
  }
  void Reserve(std::size_t n) { data_.reserve(n); }

  std::span<const std::uint8_t> Bytes() const { return data_; }
  std::size_t Size() const { return data_.size(); }
  std::size_t Position() const { return position_; }
  void SetPosition(std::size_t p) { position_ = p < data_.size() ? p : data_.size(); }

 private:
  std::vector<std::uint8_t> data_;
  std::size_t position_ = 0;
};

}  // namespace quarrimo
