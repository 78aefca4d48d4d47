// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/pixels.h"

#include <array>
#include <bit>
#include <cstring>

namespace quarrimo {
namespace {

// c × 255 / a, rounded and clamped, for every colour c and alpha a: one
// table lookup per channel instead of a division.
struct Unpremultiply {
  std::array<std::array<std::uint8_t, 256>, 256> table{};
  constexpr Unpremultiply() {
    for (unsigned a = 1; a < 256; ++a)
      for (unsigned c = 0; c < 256; ++c) {
        const unsigned v = (c * 255 + a / 2) / a;
        table[a][c] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
      }
  }
};

const Unpremultiply& Table() {
  static const Unpremultiply t;
  return t;
}

// c × a / 255 rounded, for every colour c and alpha a.
struct Premultiply {
  std::array<std::array<std::uint8_t, 256>, 256> table{};
  constexpr Premultiply() {
    for (unsigned a = 0; a < 256; ++a)
      for (unsigned c = 0; c < 256; ++c) table[a][c] = static_cast<std::uint8_t>((c * a + 127) / 255);
  }
};

const Premultiply& PremultiplyTable() {
  static const Premultiply t;
  return t;
}

std::uint8_t AtMost(std::uint8_t c, std::uint8_t a) { return c < a ? c : a; }

}  // namespace

void PremultipliedArgbToRgba(std::span<std::uint8_t> pixels) {
  const auto& t = Table().table;
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    std::uint8_t* p = pixels.data() + i;
    const std::uint8_t a = p[0];
    const auto& row = t[a];  // row 0 is all zeros: transparent black
    p[0] = row[p[1]];
    p[1] = row[p[2]];
    p[2] = row[p[3]];
    p[3] = a;
  }
}

void UnpremultiplyRgba(std::span<std::uint8_t> pixels) {
  const auto& t = Table().table;
  const auto straight = [&](std::uint8_t* p) {
    const auto& row = t[p[3]];
    p[0] = row[p[0]];
    p[1] = row[p[1]];
    p[2] = row[p[2]];
  };
  // An opaque pixel is its own straight colour (row 255 of the table is c
  // itself): the runs of them that fill most frames are passed over two
  // pixels at a time.
  constexpr std::uint64_t kAlphas = std::endian::native == std::endian::little ? 0xFF000000FF000000u : 0;
  std::size_t i = 0;
  for (; i + 7 < pixels.size(); i += 8) {
    std::uint8_t* p = pixels.data() + i;
    std::uint64_t two;
    std::memcpy(&two, p, sizeof two);
    if (kAlphas != 0 && (two & kAlphas) == kAlphas) continue;
    straight(p);
    straight(p + 4);
  }
  for (; i + 3 < pixels.size(); i += 4) straight(pixels.data() + i);
}

void PremultiplyRgba(std::span<std::uint8_t> pixels) {
  const auto& t = PremultiplyTable().table;
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    std::uint8_t* p = pixels.data() + i;
    const auto& row = t[p[3]];
    p[0] = row[p[0]];
    p[1] = row[p[1]];
    p[2] = row[p[2]];
  }
}

void ClampColoursToAlpha(std::span<std::uint8_t> pixels) {
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    std::uint8_t* p = pixels.data() + i;
    p[0] = AtMost(p[0], p[3]);
    p[1] = AtMost(p[1], p[3]);
    p[2] = AtMost(p[2], p[3]);
  }
}

void PremultipliedArgbToPremultipliedRgba(std::span<std::uint8_t> pixels) {
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    std::uint8_t* p = pixels.data() + i;
    const std::uint8_t a = p[0];
    p[0] = AtMost(p[1], a);
    p[1] = AtMost(p[2], a);
    p[2] = AtMost(p[3], a);
    p[3] = a;
  }
}

}  // namespace quarrimo
