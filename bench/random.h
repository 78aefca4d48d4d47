// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small, fast, seedable generator (splitmix64), so a movie built from the
// same seed is the same movie byte for byte on every machine and library
// version (std::uniform_int_distribution is not portable in that way).

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quarrimo::bench {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // A number in [0, n); n > 0. The slight bias of the modulo is harmless here.
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }
  // A number in [lo, hi].
  std::uint32_t Between(std::uint32_t lo, std::uint32_t hi) { return lo + Below(hi - lo + 1); }
  bool Chance(std::uint32_t percent) { return Below(100) < percent; }

  void Fill(std::uint8_t* out, std::size_t n) {
    while (n >= 8) {
      const std::uint64_t v = Next();
      std::memcpy(out, &v, 8);
      out += 8;
      n -= 8;
    }
    if (n > 0) {
      const std::uint64_t v = Next();
      std::memcpy(out, &v, n);
    }
  }

 private:
  std::uint64_t state_;
};

}  // namespace quarrimo::bench
