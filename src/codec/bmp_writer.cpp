// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/bmp_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "codec/codec_error.h"

namespace quarrimo {
namespace {

std::array<std::uint8_t, kBmpHeadersSize> Headers(const BmpLayout& layout) {
  std::array<std::uint8_t, kBmpHeadersSize> h{};  // every field not set below is 0
  std::uint8_t* p = h.data();
  p[0] = 'B';
  p[1] = 'M';
  StoreLe32(p + 2, static_cast<std::uint32_t>(layout.FileSize()));
  StoreLe32(p + 10, static_cast<std::uint32_t>(layout.PixelOffset()));
  StoreLe32(p + 14, 40);
  StoreLe32(p + 18, layout.width);
  StoreLe32(p + 22, layout.height);  // positive: rows are stored bottom row first
  StoreLe16(p + 26, 1);
  StoreLe16(p + 28, layout.bit_count);
  // A short palette must be counted: with biClrUsed 0 an 8-bit BMP promises
  // 256 entries, and strict readers refuse a file that holds fewer. A full
  // palette keeps 0, which means the same.
  if (layout.palette_entries > 0 && layout.palette_entries < 256) StoreLe32(p + 46, layout.palette_entries);
  return h;
}

// The colour table (red, green, blue per entry) becomes the BMP palette
// (blue, green, red, 0). The table may lie inside the palette's own bytes, so
// it is read out first; it is at most 768 bytes.
void LayOutPalette(std::uint8_t* palette, std::uint32_t entries, const std::uint8_t* colour_table) {
  const std::vector<std::uint8_t> rgb(colour_table, colour_table + std::size_t{3} * entries);
  for (std::size_t i = 0; i < entries; ++i) {
    palette[4 * i] = rgb[3 * i + 2];
    palette[4 * i + 1] = rgb[3 * i + 1];
    palette[4 * i + 2] = rgb[3 * i];
    palette[4 * i + 3] = 0;
  }
}

void ConvertRow(std::uint8_t* p, std::size_t n, PixelOrder order) {
  switch (order) {
    case PixelOrder::AsIs:
      break;
    case PixelOrder::SwapByteOfWords:
      for (std::size_t i = 0; i + 1 < n; i += 2) std::swap(p[i], p[i + 1]);
      break;
    case PixelOrder::ArgbToBgr0:
      for (std::size_t i = 0; i + 3 < n; i += 4) {
        const std::uint8_t red = p[i + 1];
        p[i] = p[i + 3];
        p[i + 1] = p[i + 2];
        p[i + 2] = red;
        p[i + 3] = 0;
      }
      break;
  }
}

// Top row first becomes bottom row first: rows are swapped pairwise from the
// ends inwards and each is converted while it is at hand.
void FlipAndConvertRows(std::uint8_t* pixels, std::uint64_t height, std::size_t row_length, PixelOrder order) {
  if (height == 0) return;
  std::uint64_t top = 0;
  std::uint64_t bottom = height - 1;
  for (; top < bottom; ++top, --bottom) {
    std::uint8_t* a = pixels + top * row_length;
    std::uint8_t* b = pixels + bottom * row_length;
    std::swap_ranges(a, a + row_length, b);
    ConvertRow(a, row_length, order);
    ConvertRow(b, row_length, order);
  }
  if (top == bottom) ConvertRow(pixels + top * row_length, row_length, order);
}

}  // namespace

BmpFile BuildBmp(const BmpLayout& layout, std::uint64_t colour_table_bytes, PixelOrder order,
                   const std::function<std::size_t(std::span<std::uint8_t>)>& fill) {
  if (!layout.FitsBmp())
    throw CodecError(CodecFailure::kPictureTooLarge, "BuildBmp: the picture does not fit a BMP file");
  if (colour_table_bytes > layout.PaletteBytes() || colour_table_bytes < std::uint64_t{3} * layout.palette_entries)
    throw std::logic_error("BuildBmp: the colour table does not match the palette");
  // The movie's data is put where its rows land exactly on the BMP's pixel
  // array; its colour table then sits inside the (larger) palette area.
  // Left uninitialised: every byte is written below exactly once (headers,
  // palette, the data, zeros for what the data leaves out).
  const auto size = static_cast<std::size_t>(layout.FileSize());
  const std::shared_ptr<std::uint8_t[]> buffer(new std::uint8_t[size]);
  const std::span<std::uint8_t> bmp(buffer.get(), size);
  const auto data_offset = static_cast<std::size_t>(layout.PixelOffset() - colour_table_bytes);
  const std::span<std::uint8_t> data = bmp.subspan(data_offset);
  const std::size_t produced = std::min(fill(data), data.size());
  std::fill(data.begin() + static_cast<std::ptrdiff_t>(produced), data.end(), std::uint8_t{0});

  const auto headers = Headers(layout);
  std::copy(headers.begin(), headers.end(), bmp.begin());
  LayOutPalette(bmp.data() + kBmpHeadersSize, layout.palette_entries, bmp.data() + data_offset);
  FlipAndConvertRows(bmp.data() + layout.PixelOffset(), layout.height, static_cast<std::size_t>(layout.row_length),
                     order);
  return BmpFile{buffer, size};
}

}  // namespace quarrimo
