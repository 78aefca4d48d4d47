#pragma once
// A small bounded little-endian reader. Reading past the end throws
// ReadError; nothing here ever touches memory outside the span it was given.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrimo {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ByteReader {
 public:
  explicit ByteReader(ByteView data) : data_(data) {}

  std::size_t size() const { return data_.size(); }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return data_.size() - pos_; }
  ByteView data() const { return data_; }

  void seek(std::size_t pos) {
    if (pos > data_.size()) throw ReadError(Describe(pos - pos_));
    pos_ = pos;
  }
  void skip(std::size_t n) { need(n); pos_ += n; }

  std::uint8_t u8() {
    need(1);
    return data_[pos_++];
  }
  std::uint16_t u16le() {
    need(2);
    auto v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  std::uint32_t u32le() {
    need(4);
    std::uint32_t v = static_cast<std::uint32_t>(data_[pos_]) |
                      (static_cast<std::uint32_t>(data_[pos_ + 1]) << 8) |
                      (static_cast<std::uint32_t>(data_[pos_ + 2]) << 16) |
                      (static_cast<std::uint32_t>(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
  }
  ByteView bytes(std::size_t n) {
    need(n);
    ByteView v = data_.subspan(pos_, n);
    pos_ += n;
    return v;
  }
  ByteView rest() { return bytes(remaining()); }
  ByteReader sub(std::size_t n) { return ByteReader(bytes(n)); }

 private:
  void need(std::size_t n) const {
    if (n > data_.size() - pos_) throw ReadError(Describe(n));
  }
  std::string Describe(std::size_t n) const {
    return "数据不完整：在偏移 " + std::to_string(pos_) + " 处需要 " + std::to_string(n) +
           " 字节，只剩 " + std::to_string(data_.size() - pos_) + " 字节";
  }

  ByteView data_;
  std::size_t pos_ = 0;
};

// Little-endian reads at an offset the caller has already bounds-checked.
inline std::uint16_t LoadU16(ByteView d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}
inline std::uint32_t LoadU32(ByteView d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at]) | (static_cast<std::uint32_t>(d[at + 1]) << 8) |
         (static_cast<std::uint32_t>(d[at + 2]) << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

}  // namespace quarrimo
