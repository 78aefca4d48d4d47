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
// The same, letting go of the picture's pixels as soon as they are no longer
// needed (once filtered, for a picture small enough to filter at once).
Bytes EncodePng(RgbaPicture&& picture);

// A palette picture: one index per pixel, rows of `stride` bytes (the first
// `width` of each are the picture's), and up to 256 RGBA entries. A PNG
// reader refuses an index beyond the palette, so the palette is padded with
// transparent black up to the largest index the picture uses.
Bytes EncodeIndexedPng(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> indices,
                       std::size_t stride, std::span<const std::uint8_t> rgba_palette);

// The most memory that encoding a picture of `width` × `height` takes at
// once, the picture itself (`picture_bytes`: its pixels, or its indices and
// palette) included: the filtered rows and their compressed copy, or the
// encoder's state; the file, at the most its data can come to; and the
// picture to the end, unless `released` (EncodePng(RgbaPicture&&)). For a
// memory budget, which must hold whatever the pixels are.
std::uint64_t PngEncodingMemory(std::uint32_t width, std::uint32_t height, bool palette, std::uint64_t picture_bytes,
                                bool released);

}  // namespace quarrimo
