// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "extract/lossless_layout.h"
#include "platform/processor_time.h"

namespace quarrimo {
namespace {

struct LosslessBitmap {
  LosslessLayout data;  // as the movie holds it
  BmpLayout layout;
  std::uint64_t colour_table_bytes = 0;  // red, green, blue per entry, before the rows
  PixelOrder order = PixelOrder::AsIs;

  // What the inflated data holds when it is complete.
  std::uint64_t ExpectedSize() const { return data.InflatedSize(); }
};

// The layout of a bitmap's inflated data and of its BMP, or nothing for a
// format no reader pictures.
std::optional<LosslessBitmap> Describe(const LosslessBitmapRecord& record) {
  const std::optional<LosslessLayout> data = LosslessLayoutOf(record, /*with_alpha=*/false);
  if (!data) return std::nullopt;
  LosslessBitmap b;
  b.data = *data;
  b.layout.width = record.width;
  b.layout.height = record.height;
  // The BMP's rows are padded as the movie's are: they are converted in place.
  b.layout.row_length = data->row_length;
  b.colour_table_bytes = data->TableBytes();
  switch (data->format) {
    case BitmapFormat::kColourMapped8:
      b.layout.bit_count = 8;
      b.layout.palette_entries = data->palette_entries;
      break;
    case BitmapFormat::kRgb15:
      // The movie stores 0RRRRRGG GGGBBBBB big-endian; a BMP wants it little-endian.
      b.layout.bit_count = 16;
      b.order = PixelOrder::SwapByteOfWords;
      break;
    case BitmapFormat::kRgb24:
      b.layout.bit_count = 32;
      b.order = PixelOrder::ArgbToBgr0;
      break;
  }
  return b;
}

// A bitmap of no rows or no columns has nothing to picture: it is left out
// with a notice rather than without a word.
void RequirePixels(const LosslessBitmapRecord& record) {
  if (record.width == 0 || record.height == 0)
    throw ProblemError(MediaCode::kBitmapEmpty, {.width = record.width, .height = record.height});
}

ItemFacts SizeFacts(const LosslessBitmapRecord& record) {
  ItemFacts facts;
  facts.width = record.width;
  facts.height = record.height;
  return facts;
}

// A lossless bitmap's BMP, built when first asked for: a run that only lists
// never holds the picture. Its size is the BMP's, known from its layout.
class LosslessBmp : public RecipeFromBytes {
 public:
  LosslessBmp(ItemBytes compressed, const LosslessBitmap& bitmap, std::uint16_t id)
      : RecipeFromBytes(std::move(compressed)), bitmap_(bitmap), id_(id) {}

  Bytes Make() const override {
    Inflater inflater;
    InflateResult result;
    const BmpFile bmp =
        BuildBmp(bitmap_.layout, bitmap_.colour_table_bytes, bitmap_.order, [&](std::span<std::uint8_t> out) {
          result = inflater.Into(source().Contiguous(), out);
          return result.produced;
        });
    if (result.status == InflateResult::Status::Corrupt)
      throw ProblemError(Problem(MediaCode::kBitmapDataCorrupt, {}, result.message).Of(id_));
    const ByteView bytes = bmp.bytes();
    return Bytes(bytes.begin(), bytes.end());
  }
  std::optional<std::size_t> KnownSize() const override {
    return static_cast<std::size_t>(bitmap_.layout.FileSize());
  }

 private:
  LosslessBitmap bitmap_;
  std::uint16_t id_;
};

// A bitmap with alpha, made into a PNG when first asked for (previewed or
// saved): its zlib data is kept where it lies in the movie and inflated
// then, so a listing costs no decoding. Data the inflater rejects fails the
// making of the picture, with the problem saying why.
class AlphaBitmapPng : public RecipeFromBytes {
 public:
  struct Shape {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t entries;  // palette entries; 0 for ARGB pixels
    std::uint64_t stride;   // bytes per row of the inflated data
  };

  AlphaBitmapPng(ItemBytes compressed, Shape shape, ItemOrigin origin)
      : RecipeFromBytes(std::move(compressed)), shape_(shape), origin_(origin) {}

  // The inflated data, then the PNG made of it (the pixels let go of once
  // filtered; a palette picture's indices are held to the end).
  std::uint64_t MakingCost() const override {
    return PngEncodingMemory(shape_.width, shape_.height, shape_.entries != 0, InflatedSize(),
                             /*released=*/shape_.entries == 0);
  }

  Bytes Make() const override {
    const std::uint64_t table_bytes = 4u * std::uint64_t{shape_.entries};
    Bytes data(static_cast<std::size_t>(InflatedSize()));
    // What short data leaves out reads as zeros, as for lossless bitmaps.
    const InflateResult r = Inflater().Into(source().Contiguous(), data);
    if (r.status == InflateResult::Status::Corrupt)
      throw ProblemError(Problem(MediaCode::kBitmapDataCorrupt, {}, r.message)
                             .AtTag(origin_.tag)
                             .AtOffset(origin_.offset)
                             .Of(origin_.character));
    // Both forms store colours multiplied by their alpha, as the player draws
    // them (in real files no colour exceeds its alpha, and transparent pixels
    // are black); a picture file wants them as they are.
    if (shape_.entries == 0) {
      PremultipliedArgbToRgba(data);
      return EncodePng(RgbaPicture{shape_.width, shape_.height, std::move(data)});  // the pixels go once filtered
    }
    const std::span<std::uint8_t> table(data.data(), static_cast<std::size_t>(table_bytes));
    UnpremultiplyRgba(table);
    return EncodeIndexedPng(shape_.width, shape_.height, std::span(data).subspan(table.size()),
                            static_cast<std::size_t>(shape_.stride), table);
  }

 private:
  // The palette (RGBA entries) and the rows, as the zlib data holds them.
  std::uint64_t InflatedSize() const { return 4u * std::uint64_t{shape_.entries} + shape_.stride * shape_.height; }

  Shape shape_;
  ItemOrigin origin_;
};

}  // namespace

void DefineBitsLosslessHandler(TagContext& ctx, const Tag& tag) {
  ctx.state.bitmaps->Note(ctx, tag);
  const LosslessBitmapRecord record = ReadImageRecord(ctx.state, tag, ReadLosslessBitmap);
  const std::uint16_t id = record.id;
  const std::optional<LosslessBitmap> bitmap = Describe(record);
  if (!bitmap) return;
  try {
    RequirePixels(record);
    if (!bitmap->layout.FitsBmp())  // before inflating anything for it
      throw ProblemError(MediaCode::kBitmapTooLarge,
                         {.width = record.width, .height = record.height, .size = bitmap->layout.FileSize()});
    RequireBackedByData(ctx.open.unbacked_bitmap_bytes, ctx.limits.bitmap_padding, bitmap->data, record.data.size());
    // Built now and kept, unless the run only lists: then it is made only if
    // asked for, and must be one that could be before its data is checked
    // (Add checks it again), so that a listing refuses what a saving would,
    // for the same reason, rather than run out of time checking it.
    if (ctx.open.list_only)
      ctx.open.memory.Require(0, bitmap->layout.FileSize(), id);
    else
      ctx.open.memory.Require(bitmap->layout.FileSize(), 0, id);
  } catch (ProblemError& e) {
    e.problem().character = id;
    throw;
  }

  const ItemOrigin origin{tag.code, id, tag.offset};
  if (ctx.open.list_only) {
    // Only listed: the data is checked as it would be inflated into the BMP,
    // and nothing of it is kept.
    InflateResult checked;
    try {
      checked = ctx.open.inflater.Discard(record.data, bitmap->ExpectedSize());
    } catch (const ProcessorTimeExceeded& e) {
      throw ProblemError(Problem(LimitCode::kItemTooSlow, {.most = e.most_ms()}).Of(id));
    }
    if (checked.status == InflateResult::Status::Corrupt)
      throw ProblemError(Problem(MediaCode::kBitmapDataCorrupt, {}, checked.message).Of(id));
    ctx.Add(Item{std::to_string(id) + ".BMP", ItemKind::kBitmap,
                 ItemBytes::Deferred(std::make_shared<LosslessBmp>(ctx.MoviePieces({record.data}), *bitmap, id)),
                 origin, SizeFacts(record)});
    return;
  }
  // The data is inflated straight into the BMP's own buffer; whatever a short
  // stream leaves out reads as zeros.
  InflateResult result;
  const BmpFile bmp =
      BuildBmp(bitmap->layout, bitmap->colour_table_bytes, bitmap->order, [&](std::span<std::uint8_t> out) {
        result = ctx.open.inflater.Into(record.data, out);
        return result.produced;
      });
  if (result.status == InflateResult::Status::Corrupt)
    throw ProblemError(Problem(MediaCode::kBitmapDataCorrupt, {}, result.message).Of(id));

  ctx.Add(Item{std::to_string(id) + ".BMP", ItemKind::kBitmap, ItemBytes::Owning(bmp.buffer, bmp.bytes()),
               {tag.code, id, tag.offset}, SizeFacts(record)});
}

void DefineBitsLossless2Handler(TagContext& ctx, const Tag& tag) {
  ctx.state.bitmaps->Note(ctx, tag);
  const LosslessBitmapRecord record = ReadImageRecord(ctx.state, tag, ReadLosslessBitmap);
  const std::uint16_t id = record.id;
  // A palette of RGBA entries, or ARGB pixels; 15-bit colours have no alpha form.
  const std::optional<LosslessLayout> layout = LosslessLayoutOf(record, /*with_alpha=*/true);
  if (!layout) return;
  try {
    RequirePixels(record);
    RequireBackedByData(ctx.open.unbacked_bitmap_bytes, ctx.limits.bitmap_padding, *layout, record.data.size());
  } catch (ProblemError& e) {
    e.problem().character = id;
    throw;
  }

  const ItemOrigin origin{tag.code, id, tag.offset};
  auto recipe = std::make_shared<AlphaBitmapPng>(
      ctx.MoviePieces({record.data}),
      AlphaBitmapPng::Shape{record.width, record.height, layout->palette_entries, layout->row_length}, origin);
  ctx.Add(Item{std::to_string(id) + ".PNG", ItemKind::kPng, ItemBytes::Deferred(std::move(recipe)), origin,
               SizeFacts(record)});
}

}  // namespace quarrimo
