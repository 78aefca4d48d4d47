// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Complete Windows BMP file images (BITMAPFILEHEADER + BITMAPINFOHEADER,
// uncompressed, rows bottom-up), built in one buffer of their final size.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "platform/bytes.h"

namespace quarrimo {

inline constexpr std::uint32_t kBmpHeadersSize = 14 + 40;

// The shape of one BMP file image. Sizes are 64-bit so that a picture whose
// file would not fit the format's 32-bit size field can be recognised.
struct BmpLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bit_count = 0;        // 8, 16 or 32
  std::uint32_t palette_entries = 0;  // 8-bit pictures only
  std::uint64_t row_length = 0;       // bytes per row, padding included

  std::uint64_t PaletteBytes() const { return std::uint64_t{4} * palette_entries; }
  std::uint64_t PixelBytes() const { return row_length * height; }
  std::uint64_t PixelOffset() const { return kBmpHeadersSize + PaletteBytes(); }
  std::uint64_t FileSize() const { return PixelOffset() + PixelBytes(); }
  bool FitsBmp() const { return FileSize() <= UINT32_MAX; }
};

// How a row's bytes change between the movie and the BMP.
enum class PixelOrder {
  AsIs,             // palette indices: already what a BMP holds
  SwapByteOfWords,  // big-endian 16-bit words into little-endian ones
  ArgbToBgr0,       // bytes (reserved, red, green, blue) into (blue, green, red, 0)
};

// A built file image, in a buffer of its own that items can share.
struct BmpFile {
  std::shared_ptr<std::uint8_t[]> buffer;
  std::size_t size = 0;
  ByteView bytes() const { return {buffer.get(), size}; }
};

// The BMP file image of `layout`. `fill` writes the picture's data as the
// movie holds it (a colour table of `colour_table_bytes` bytes, red, green,
// blue per entry, then the rows top row first, `row_length` bytes each) into
// the span it is given, and returns how many bytes it wrote; bytes it leaves
// out read as zeros. The data is written straight into the file image's own
// buffer, where the palette is then laid out and the rows are put bottom row
// first and converted by `order`: nothing picture-sized is allocated or copied
// besides the file image itself, and no byte of it is written twice.
// `layout` must fit the format (FitsBmp); CodecError (kPictureTooLarge)
// otherwise.
BmpFile BuildBmp(const BmpLayout& layout, std::uint64_t colour_table_bytes, PixelOrder order,
                 const std::function<std::size_t(std::span<std::uint8_t>)>& fill);

}  // namespace quarrimo
