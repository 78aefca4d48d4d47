#include "extract/bitmap_handler.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "codec/bmp_writer.h"
#include "codec/inflate.h"
#include "codec/pixels.h"
#include "codec/png_writer.h"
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
void RequireBackedByData(TagContext& ctx, std::uint32_t width, std::uint32_t height, std::uint64_t expected,
                         std::size_t compressed) {
  const std::uint64_t most = MaxInflatedSize(compressed);
  const std::uint64_t padding = expected > most ? expected - most : 0;
  if (padding == 0) return;
  const std::uint64_t allowance = ctx.limits.bitmap_padding;
  if (ctx.open.unbacked_bitmap_bytes + padding > allowance)
    throw ProblemError(ProblemCode::kBitmapUnbacked, {width, height, expected, compressed, most, allowance});
  ctx.open.unbacked_bitmap_bytes += padding;
}


// A bitmap with alpha, made into a PNG when first asked for (previewed or
// saved): its zlib data is kept where it lies in the movie and inflated
// then, so a listing costs no decoding. Data the inflater rejects fails the
// making of the picture, with the problem saying why.
class AlphaBitmapPng : public BytesRecipe {
 public:
  struct Shape {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t entries;  // palette entries; 0 for ARGB pixels
    std::uint64_t stride;   // bytes per row of the inflated data
  };

  AlphaBitmapPng(ItemBytes compressed, Shape shape, ItemOrigin origin)
      : compressed_(std::move(compressed)), shape_(shape), origin_(origin) {}

  Bytes Make() const override {
    const std::uint64_t table_bytes = 4u * std::uint64_t{shape_.entries};
    Bytes data(static_cast<std::size_t>(table_bytes + shape_.stride * shape_.height));
    // What short data leaves out reads as zeros, as for lossless bitmaps.
    const InflateResult r = Inflater().Into(compressed_.Contiguous(), data);
    if (r.status == InflateResult::Status::Corrupt)
      throw ProblemError(Problem(ProblemCode::kBitmapDataCorrupt, {}, r.message)
                             .AtTag(origin_.tag)
                             .AtOffset(origin_.offset)
                             .Of(origin_.character));
    // Both forms store colours multiplied by their alpha, as the player draws
    // them (in real files no colour exceeds its alpha, and transparent pixels
    // are black); a picture file wants them as they are.
    if (shape_.entries == 0) {
      PremultipliedArgbToRgba(data);
      return EncodePng(RgbaPicture{shape_.width, shape_.height, std::move(data)});
    }
    const std::span<std::uint8_t> table(data.data(), static_cast<std::size_t>(table_bytes));
    UnpremultiplyRgba(table);
    return EncodeIndexedPng(shape_.width, shape_.height, std::span(data).subspan(table.size()),
                            static_cast<std::size_t>(shape_.stride), table);
  }
  const void* BorrowedSource() const override { return compressed_.Source(); }
  std::size_t BorrowedSize() const override { return compressed_.BorrowedSize(); }
  std::size_t SourceSize() const override { return compressed_.SourceSize(); }
  void Detach() override { compressed_.Detach(); }

 private:
  ItemBytes compressed_;
  Shape shape_;
  ItemOrigin origin_;
};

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
    RequireBackedByData(ctx, width, height, bitmap->ExpectedSize(), body.remaining());
    ctx.open.memory.Require(bitmap->layout.FileSize(), 0, character_id);
  } catch (ProblemError& e) {
    e.problem().character = character_id;
    throw;
  }

  // The data is inflated straight into the BMP's own buffer; whatever a short
  // stream leaves out reads as zeros.
  InflateResult result;
  const BmpFile bmp =
      BuildBmp(bitmap->layout, bitmap->colour_table_bytes, bitmap->order, [&](std::span<std::uint8_t> out) {
        result = ctx.open.inflater.Into(body.rest(), out);
        return result.produced;
      });
  if (result.status == InflateResult::Status::Corrupt)
    throw ProblemError(Problem(ProblemCode::kBitmapDataCorrupt, {}, result.message).Of(character_id));

  ctx.Add(Item{std::to_string(character_id) + ".BMP", ItemKind::kBitmap, ItemBytes::Owning(bmp.buffer, bmp.bytes()),
               {tag.code, character_id, tag.offset}});
}

void DefineBitsLossless2Handler(TagContext& ctx, const Tag& tag) {
  ByteReader body(tag.body);
  const std::uint16_t id = body.u16le();
  ctx.state.ImageCharacterId = id;
  const std::uint8_t format = body.u8();
  const std::uint16_t width = body.u16le();
  const std::uint16_t height = body.u16le();
  // Formats 3 (a palette of RGBA entries) and 5 (ARGB pixels); 4 has no
  // alpha form.
  if (width == 0 || height == 0 || (format != kColourMapped8 && format != kRgb24)) return;
  const bool palette = format == kColourMapped8;
  const std::uint32_t entries = palette ? body.u8() + 1u : 0;
  const std::uint64_t table_bytes = 4u * std::uint64_t{entries};
  const std::uint64_t stride = palette ? (width + 3u) & ~3u : 4u * std::uint64_t{width};
  const std::uint64_t expected = table_bytes + stride * height;  // at most 4 × 65535², no overflow
  try {
    RequireBackedByData(ctx, width, height, expected, body.remaining());
    ctx.open.memory.Require(0, expected, id);  // decoded only while its PNG is made
  } catch (ProblemError& e) {
    e.problem().character = id;
    throw;
  }

  const ItemOrigin origin{tag.code, id, tag.offset};
  auto recipe = std::make_shared<AlphaBitmapPng>(ctx.MoviePieces({body.rest()}),
                                                 AlphaBitmapPng::Shape{width, height, entries, stride}, origin);
  ctx.Add(Item{std::to_string(id) + ".PNG", ItemKind::kPng, ItemBytes::Deferred(std::move(recipe)), origin});
}

}  // namespace quarrimo
