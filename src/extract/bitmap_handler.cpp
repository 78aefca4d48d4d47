#include "extract/bitmap_handler.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "extract/bmp_writer.h"
#include "extract/catalogue.h"
#include "platform/inflate.h"
#include "swf/front_end.h"

namespace quarrimo {
namespace {

// BitmapFormat values of DefineBitsLossless.
constexpr std::uint8_t kColourMapped8 = 3;
constexpr std::uint8_t kRgb15 = 4;
constexpr std::uint8_t kRgb24 = 5;

struct LosslessBitmap {
  BmpLayout layout;
  std::uint64_t colour_table_bytes = 0;  // red, green, blue per entry, before the rows
  PixelOrder order = PixelOrder::AsIs;

  // N: what the inflated data holds when it is complete.
  std::uint64_t ExpectedSize() const { return colour_table_bytes + layout.PixelBytes(); }
};

// The layout of a bitmap's inflated data and of its BMP, or nothing for a
// bitmap we cannot picture (no rows, no columns, or an unknown format).
std::optional<LosslessBitmap> Describe(std::uint8_t format, std::uint16_t width, std::uint16_t height,
                                       std::uint8_t colour_table_size) {
  if (width == 0 || height == 0) return std::nullopt;
  LosslessBitmap b;
  b.layout.width = width;
  b.layout.height = height;
  switch (format) {
    case kColourMapped8:
      b.layout.bit_count = 8;
      b.layout.palette_entries = colour_table_size + 1u;
      b.layout.row_length = (width + 3u) & ~3u;
      b.colour_table_bytes = 3u * b.layout.palette_entries;
      break;
    case kRgb15:
      // The movie stores 0RRRRRGG GGGBBBBB big-endian; a BMP wants it little-endian.
      b.layout.bit_count = 16;
      b.layout.row_length = 2u * ((width + 1u) & ~1u);
      b.order = PixelOrder::SwapByteOfWords;
      break;
    case kRgb24:
      b.layout.bit_count = 32;
      b.layout.row_length = 4u * width;
      b.order = PixelOrder::ArgbToBgr0;
      break;
    default:
      return std::nullopt;
  }
  return b;
}

// Short data is no failure: what it leaves out reads as zeros. But a stream
// of C bytes inflates to at most MaxInflatedSize(C), so whatever of a bitmap
// lies beyond that is padding built on the strength of its claimed size
// alone. A walk allows 64 MiB of such padding in all, room for any picture
// whose data is genuinely cut short, so that neither one huge claim nor a
// flood of small ones without data makes gigabytes of zeros.
constexpr std::uint64_t kPaddingAllowance = std::uint64_t{64} << 20;

void RequireBackedByData(WalkState& state, std::uint16_t character_id, const LosslessBitmap& bitmap,
                         std::size_t compressed) {
  const std::uint64_t most = MaxInflatedSize(compressed);
  const std::uint64_t padding = bitmap.ExpectedSize() > most ? bitmap.ExpectedSize() - most : 0;
  if (padding == 0) return;
  if (state.UnbackedBitmapBytes + padding > kPaddingAllowance)
    throw std::runtime_error("位图 " + std::to_string(character_id) + " 声称 " + std::to_string(bitmap.layout.width) +
                             "×" + std::to_string(bitmap.layout.height) + "，需要 " +
                             std::to_string(bitmap.ExpectedSize()) + " 字节，而它的 " + std::to_string(compressed) +
                             " 字节压缩数据最多只能解压出 " + std::to_string(most) +
                             " 字节；补零的部分超出了每部影片 64 MiB 的余量");
  state.UnbackedBitmapBytes += padding;
}

}  // namespace

void DefineBitsLosslessHandler(TagContext& ctx, const Tag& tag) {
  ByteReader body(tag.body);
  const std::uint16_t character_id = body.u16le();
  ctx.state.ImageCharacterId = character_id;
  const std::uint8_t format = body.u8();
  const std::uint16_t width = body.u16le();
  const std::uint16_t height = body.u16le();
  const std::uint8_t colour_table_size = format == kColourMapped8 ? body.u8() : 0;

  const std::optional<LosslessBitmap> bitmap = Describe(format, width, height, colour_table_size);
  if (!bitmap) return;
  RequireFitsBmp(bitmap->layout);  // before inflating anything for it
  RequireBackedByData(ctx.state, character_id, *bitmap, body.remaining());
  ctx.state.Memory.Require(bitmap->layout.FileSize(), 0, "位图 " + std::to_string(character_id));

  // The data is inflated straight into the BMP's own buffer; whatever a short
  // stream leaves out reads as zeros.
  InflateResult result;
  ItemBytes bmp = BuildBmp(bitmap->layout, bitmap->colour_table_bytes, bitmap->order, [&](std::span<std::uint8_t> out) {
    result = ctx.state.BitmapInflater.Into(body.rest(), out);
    return result.produced;
  });
  if (result.status == InflateResult::Status::Corrupt)
    throw std::runtime_error("位图 " + std::to_string(character_id) + " 的压缩数据已损坏（" + result.message + "）");
  auto stream = std::make_unique<MemoryStream>(std::move(bmp));

  Catalogue& catalogue = ctx.catalogue;
  catalogue.StoreBitmap(std::move(stream));
  ctx.ui.AppendLine(std::to_string(character_id) + ".BMP");
  catalogue.SetEntry(catalogue.BitmapCounter, "bmp");
  catalogue.AdvanceBitmap();
}

}  // namespace quarrimo
