// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// GIF files for tests, with no GIF encoder among the libraries: an image of
// a palette of 256 greys, its LZW data written as 9-bit literal codes with a
// clear code every 254 pixels, so that the code size never grows (as
// "uncompressed" GIF writers do). A real decoder reads it as any GIF: the
// imaging tests check it with Qt's reader.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarrimo::test {

// A width × height GIF whose pixel (x, y) is grey (x + y) mod 256; with
// `transparent`, that grey is the transparent one (a graphic control
// extension says so).
inline std::vector<std::uint8_t> EncodeGif(std::uint16_t width, std::uint16_t height, int transparent = -1) {
  std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
  const auto u16 = [&gif](std::uint16_t v) {
    gif.push_back(static_cast<std::uint8_t>(v));
    gif.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  u16(width);
  u16(height);
  gif.insert(gif.end(), {0xF7, 0, 0});  // a global table of 2^8 colours; background 0; square pixels
  for (int i = 0; i < 256; ++i) gif.insert(gif.end(), 3, static_cast<std::uint8_t>(i));
  if (transparent >= 0)  // no disposal, no delay, that index transparent
    gif.insert(gif.end(), {0x21, 0xF9, 4, 0x01, 0, 0, static_cast<std::uint8_t>(transparent), 0});
  gif.push_back(0x2C);  // the image: at 0, 0, the whole screen, no table of its own
  u16(0);
  u16(0);
  u16(width);
  u16(height);
  gif.push_back(0);
  constexpr int kMinCodeSize = 8, kClear = 256, kEnd = 257;
  gif.push_back(kMinCodeSize);
  std::vector<std::uint8_t> codes;
  std::uint32_t bits = 0;
  int held = 0;
  const auto put = [&](int code) {
    bits |= static_cast<std::uint32_t>(code) << held;
    for (held += 9; held >= 8; held -= 8, bits >>= 8) codes.push_back(static_cast<std::uint8_t>(bits));
  };
  int since_clear = 254;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (since_clear == 254) {
        put(kClear);
        since_clear = 0;
      }
      put((x + y) % 256);
      ++since_clear;
    }
  put(kEnd);
  if (held > 0) codes.push_back(static_cast<std::uint8_t>(bits));
  for (std::size_t at = 0; at < codes.size(); at += 255) {  // sub-blocks of at most 255 bytes
    const std::size_t n = codes.size() - at < 255 ? codes.size() - at : 255;
    gif.push_back(static_cast<std::uint8_t>(n));
    gif.insert(gif.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
               codes.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  gif.push_back(0);
  gif.push_back(0x3B);  // trailer
  return gif;
}

}  // namespace quarrimo::test
