#include "extract/bitmap_handler.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "codec/bmp_writer.h"
#include "codec/inflate.h"
#include "swf/byte_reader.h"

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

// The zero padding a bitmap needs beyond what its data can possibly yield
// must fit the walk's allowance (Limits::bitmap_padding says why).
void RequireBackedByData(TagContext& ctx, const LosslessBitmap& bitmap, std::size_t compressed) {
  const std::uint64_t most = MaxInflatedSize(compressed);
  const std::uint64_t padding = bitmap.ExpectedSize() > most ? bitmap.ExpectedSize() - most : 0;
  if (padding == 0) return;
  const std::uint64_t allowance = ctx.limits.bitmap_padding;
  if (ctx.state.UnbackedBitmapBytes + padding > allowance)
    throw ProblemError(ProblemCode::kBitmapUnbacked, {bitmap.layout.width, bitmap.layout.height,
                                                      bitmap.ExpectedSize(), compressed, most, allowance});
  ctx.state.UnbackedBitmapBytes += padding;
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
  try {
    if (!bitmap->layout.FitsBmp())  // before inflating anything for it
      throw ProblemError(ProblemCode::kBitmapTooLarge, {width, height, bitmap->layout.FileSize()});
    RequireBackedByData(ctx, *bitmap, body.remaining());
    ctx.state.Memory.Require(bitmap->layout.FileSize(), 0, character_id);
  } catch (ProblemError& e) {
    e.problem().character = character_id;
    throw;
  }

  // The data is inflated straight into the BMP's own buffer; whatever a short
  // stream leaves out reads as zeros.
  InflateResult result;
  const BmpFile bmp =
      BuildBmp(bitmap->layout, bitmap->colour_table_bytes, bitmap->order, [&](std::span<std::uint8_t> out) {
        result = ctx.state.BitmapInflater.Into(body.rest(), out);
        return result.produced;
      });
  if (result.status == InflateResult::Status::Corrupt)
    throw ProblemError(Problem{ProblemCode::kBitmapDataCorrupt, std::nullopt, std::nullopt, character_id, {},
                               result.message});

  ctx.Add(Item{std::to_string(character_id) + ".BMP", ItemKind::kBitmap, ItemBytes::Owning(bmp.buffer, bmp.bytes()),
               {tag.code, character_id, tag.offset}});
}

}  // namespace quarrimo
