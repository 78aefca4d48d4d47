#include "extract/bmp_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace quarrimo {
namespace {

void Put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::array<std::uint8_t, kBmpHeadersSize> Headers(const BmpLayout& layout) {
  std::array<std::uint8_t, kBmpHeadersSize> h{};  // every field not set below is 0
  std::uint8_t* p = h.data();
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, static_cast<std::uint32_t>(layout.FileSize()));
  Put32(p + 10, static_cast<std::uint32_t>(layout.PixelOffset()));
  Put32(p + 14, 40);
  Put32(p + 18, layout.width);
  Put32(p + 22, layout.height);  // positive: rows are stored bottom row first
  Put16(p + 26, 1);
  Put16(p + 28, layout.bit_count);
  // A short palette must be counted: with biClrUsed 0 an 8-bit BMP promises
  // 256 entries, and strict readers refuse a file that holds fewer. A full
  // palette keeps 0, which means the same.
  if (layout.palette_entries > 0 && layout.palette_entries < 256) Put32(p + 46, layout.palette_entries);
  return h;
}

void WritePalette(MemoryStream& out, std::uint32_t entries, ByteView colour_table) {
  // A colour table cut short reads as zeros from where it stops.
  std::vector<std::uint8_t> rgb(std::size_t{3} * entries, 0);
  const std::size_t have = std::min(rgb.size(), colour_table.size());
  if (have > 0) std::memcpy(rgb.data(), colour_table.data(), have);
  std::vector<std::uint8_t> palette(std::size_t{4} * entries, 0);
  for (std::size_t i = 0; i < entries; ++i) {
    palette[4 * i] = rgb[3 * i + 2];
    palette[4 * i + 1] = rgb[3 * i + 1];
    palette[4 * i + 2] = rgb[3 * i];
  }
  out.Write(palette);
}

void ConvertRow(std::span<std::uint8_t> row, PixelOrder order) {
  std::uint8_t* p = row.data();
  const std::size_t n = row.size();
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

// Rows go out last row first, each straight from `pixels` when it needs no
// change, otherwise through one reused row buffer; nothing image-sized is
// ever copied besides the stream itself.
void WriteRows(MemoryStream& out, const BmpLayout& layout, ByteView pixels, PixelOrder order) {
  const auto row_length = static_cast<std::size_t>(layout.row_length);
  std::vector<std::uint8_t> row(row_length);
  const std::vector<std::uint8_t> zeros(row_length, 0);  // a missing row converts to zeros in every order
  for (std::size_t r = layout.height; r-- > 0;) {
    const std::size_t start = r * row_length;
    const std::size_t available = start < pixels.size() ? std::min(row_length, pixels.size() - start) : 0;
    if (available == row_length && order == PixelOrder::AsIs) {
      out.Write(pixels.subspan(start, row_length));
      continue;
    }
    if (available == 0) {
      out.Write(zeros);
      continue;
    }
    if (available > 0) std::memcpy(row.data(), pixels.data() + start, available);
    std::fill(row.begin() + static_cast<std::ptrdiff_t>(available), row.end(), std::uint8_t{0});
    ConvertRow(row, order);
    out.Write(row);
  }
}

}  // namespace

void RequireFitsBmp(const BmpLayout& layout) {
  if (!layout.FitsBmp())
    throw std::runtime_error("位图 " + std::to_string(layout.width) + "×" + std::to_string(layout.height) +
                             " 太大：BMP 文件需要 " + std::to_string(layout.FileSize()) +
                             " 字节，超出 BMP 格式 4 GB 的上限");
}

void WriteBmp(MemoryStream& out, const BmpLayout& layout, ByteView colour_table, ByteView pixels,
              PixelOrder order) {
  RequireFitsBmp(layout);
  out.Reserve(out.Size() + static_cast<std::size_t>(layout.FileSize()));
  out.Write(Headers(layout));
  WritePalette(out, layout.palette_entries, colour_table);
  WriteRows(out, layout, pixels, order);
}

}  // namespace quarrimo
