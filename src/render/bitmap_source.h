// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where drawing finds the movie's bitmaps for bitmap fills: by character id,
// decoded, as the player holds them. The extractor answers from the movie's
// image tags (decoding each once, within the movie's budget); tests answer
// from pictures of their own.

#include <cstdint>

#include "platform/bytes.h"

namespace quarrimo {

// Pixels top row first, 4 bytes each: red, green, blue, alpha, the colours
// multiplied by their alpha (premultiplied, as the player draws them).
struct Bitmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes rgba;
};

class BitmapSource {
 public:
  virtual ~BitmapSource() = default;
  // The bitmap of character `id`; nothing for an id that names no bitmap,
  // or one that cannot be decoded (a fill of it is then drawn as the player
  // draws a missing bitmap).
  virtual const Bitmap* Find(std::uint16_t id) = 0;
};

}  // namespace quarrimo
