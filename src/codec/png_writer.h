// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PNG files written with libpng: pictures with straight (not premultiplied)
// alpha, in true colour or with a palette.

#include <cstdint>
#include <span>

#include "platform/bytes.h"

namespace quarrimo {

// A picture of `width` × `height` pixels, 4 bytes each (red, green, blue,
// alpha), rows packed top row first.
struct RgbaPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes pixels;
};

// Throws CodecError (kEncoderFailed) with libpng's words when it refuses (it never
// does for pictures of a valid size).
Bytes EncodePng(const RgbaPicture& picture);

// A palette picture: one index per pixel, rows of `stride` bytes (the first
// `width` of each are the picture's), and up to 256 RGBA entries. A PNG
// reader refuses an index beyond the palette, so the palette is padded with
// transparent black up to the largest index the picture uses.
Bytes EncodeIndexedPng(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> indices,
                       std::size_t stride, std::span<const std::uint8_t> rgba_palette);

}  // namespace quarrimo
