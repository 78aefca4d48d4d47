// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/jpeg_handlers.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "codec/inflate.h"
#include "codec/jpeg_decoder.h"
#include "codec/jpeg_segments.h"
#include "codec/pixels.h"
#include "codec/png_writer.h"
#include "codec/sniff.h"

namespace quarrimo {
namespace {

ItemFacts PictureFacts(const JpegSize& size) {
  ItemFacts facts;
  facts.width = static_cast<std::uint32_t>(size.width);
  facts.height = static_cast<std::uint32_t>(size.height);
  return facts;
}

// Runs one step of making picture `id`: a problem it raises names the
// picture, so the user is told which one was lost.
template <typename Step>
auto ForPicture(std::uint16_t id, Step&& step) {
  try {
    return step();
  } catch (ProblemError& e) {
    if (!e.problem().character) e.problem().character = id;
    throw;
  }
}

// A JPEG item as it was made: its bytes (pieces of the movie) and size.
struct MadeJpeg {
  ItemBytes bytes;
  JpegSize size;
};

// The one step in which every JPEG item is made: the decoder must accept the
// header of the assembled bytes, else the tag yields no item. The line is
// "<id>a<code>.JPG", with the code of the tag that completed the image and
// the latest image tag's character id (that of the image itself but for a
// DefineBits completed by a later JPEGTables). The size the header gives is
// the item's.
MadeJpeg AddJpegItem(TagContext& ctx, const JpegPieces& pieces, std::uint16_t line_code, std::uint16_t line_id,
                     ItemOrigin origin) {
  // The image is its pieces where they lie in the movie: nothing is copied,
  // however often a movie's tables are spliced in.
  ItemBytes bytes = ctx.MoviePieces(pieces);
  JpegSize size;
  try {
    size = ReadJpegHeader(bytes.Pieces());
  } catch (const CodecError& e) {
    if (e.kind() != CodecFailure::kJpegRejected) throw;
    throw ProblemError(Problem(MediaCode::kJpegRejected, {.message_number = e.figures().number}).Of(origin.character));
  }
  std::string line = std::to_string(line_id) + "a" + std::to_string(line_code) + ".JPG";
  ctx.Add(Item{std::move(line), ItemKind::kJpeg, bytes, origin, PictureFacts(size)});
  return {std::move(bytes), size};
}

// Since SWF 8 the data of DefineBitsJPEG2/3 may be a whole PNG or GIF file,
// held as it stands. Returns the JPEG made, if the data was one.
std::optional<MadeJpeg> AddImageFromData(TagContext& ctx, ByteView data, const Tag& tag) {
  const ItemOrigin origin{tag.code, ctx.state.image_id, tag.offset};
  const std::optional<FileFormat> format = SniffFormat(data);
  if (format == FileFormat::kPng || format == FileFormat::kGif) {
    const bool png = format == FileFormat::kPng;
    std::string line = std::to_string(origin.character) + "a" + std::to_string(tag.code) + (png ? ".PNG" : ".GIF");
    ctx.Add(Item{std::move(line), png ? ItemKind::kPng : ItemKind::kGif, ctx.MoviePieces({data}), origin,
                 PictureFileFacts(data)});
    return std::nullopt;
  }
  return AddJpegItem(ctx, ForPicture(origin.character, [&] { return AssembleImageBlocks(data); }), tag.code,
                     origin.character, origin);
}

// The picture as the movie shows it: the decoded JPEG with its alpha plane,
// made into a PNG when first asked for (previewed or saved), so a listing
// costs no decoding. An alpha plane that is short or damaged fails the making
// of this picture alone, with the problem saying why; the JPEG item stays.
class JpegWithAlpha : public BytesRecipe {
 public:
  JpegWithAlpha(ItemBytes jpeg, ItemBytes alpha, JpegSize size, std::uint64_t max_pixels, ItemOrigin origin)
      : jpeg_(std::move(jpeg)), alpha_(std::move(alpha)), size_(size), max_pixels_(max_pixels), origin_(origin) {}

  // The picture is decoded straight into its RGBA pixels (beside what the
  // decoder holds), the alpha plane inflated into them a little at a time,
  // and the pixels let go of once the PNG has filtered them: the most of
  // these steps, whatever the pixels are.
  std::uint64_t MakingCost() const override {
    const auto width = static_cast<std::uint32_t>(size_.width), height = static_cast<std::uint32_t>(size_.height);
    const std::uint64_t pixels = std::uint64_t{width} * height;
    return std::max(4 * pixels + size_.decoder_bytes,
                    PngEncodingMemory(width, height, /*palette=*/false, 4 * pixels, /*released=*/true));
  }

  Bytes Make() const override {
    DecodedPixels rgba = DecodeJpegRgba(jpeg_.Pieces(), max_pixels_);
    RgbaPicture picture{static_cast<std::uint32_t>(rgba.width), static_cast<std::uint32_t>(rgba.height),
                        std::move(rgba.rgb)};
    const std::size_t count = std::size_t{picture.width} * picture.height;
    // The plane must cover the picture; one that is longer is used as far as
    // the picture goes.
    std::uint8_t* const pixels = picture.pixels.data();
    const InflateResult r =
        Inflater().Each(alpha_.Contiguous(), count, [pixels](std::size_t at, std::span<const std::uint8_t> alpha) {
          for (std::size_t i = 0; i < alpha.size(); ++i) pixels[4 * (at + i) + 3] = alpha[i];
        });
    if (r.produced < count || r.damaged())
      throw ProblemError(Problem(MediaCode::kAlphaPlaneDamaged, {.needed = count, .available = r.produced},
                                 r.damaged() ? r.message : std::string())
                             .AtTag(origin_.tag)
                             .AtOffset(origin_.offset)
                             .Of(origin_.character));
    // The colours are stored multiplied by their alpha, as the player draws
    // them; a picture file wants them as they are.
    UnpremultiplyRgba(picture.pixels);
    return EncodePng(std::move(picture));
  }
  // The JPEG and its alpha plane are pieces of the same movie.
  const void* BorrowedSource() const override { return jpeg_.Source(); }
  std::size_t BorrowedSize() const override { return jpeg_.BorrowedSize() + alpha_.BorrowedSize(); }
  std::size_t SourceSize() const override { return jpeg_.SourceSize(); }
  void Detach() override {
    jpeg_.Detach();
    alpha_.Detach();
  }

 private:
  ItemBytes jpeg_;
  ItemBytes alpha_;
  JpegSize size_;  // as the JPEG's header gives it
  std::uint64_t max_pixels_;
  ItemOrigin origin_;
};


}  // namespace

ItemFacts PictureFileFacts(ByteView file) {
  ItemFacts facts;
  if (const std::optional<PictureFileSize> size = PictureFileSizeOf(file)) {
    facts.width = size->width;
    facts.height = size->height;
  } else if (SniffFormat(file) == FileFormat::kJpeg) {
    try {
      const ByteView pieces[] = {file};
      facts = PictureFacts(ReadJpegHeader(pieces));
    } catch (const CodecError&) {
      // listed as the data it is, without a size
    }
  }
  return facts;
}

JpegPieces SpliceJpegTables(ByteView image, ByteView tables) {
  if (tables.empty()) return {image};
  // From offset 1: the image's own SOI stands at 0.
  const std::optional<std::size_t> scan = FindJpegMarker(JpegMarkers(image), kJpegSos, 1);
  if (!scan) throw ProblemError(MediaCode::kJpegNoScanForTables);
  return {image.first(*scan), tables, image.subspan(*scan)};
}

JpegPieces AssembleImageBlocks(ByteView data) {
  const std::vector<JpegMarker> markers = JpegMarkers(data);
  const std::optional<std::size_t> scan = FindJpegMarker(markers, kJpegSos);
  if (!scan) throw ProblemError(MediaCode::kJpegNoScan);
  std::optional<std::size_t> first_soi, image_soi;
  for (const JpegMarker& m : markers) {
    if (m.offset >= *scan) break;
    if (m.code != kJpegSoi) continue;
    if (!first_soi) first_soi = m.offset;
    image_soi = m.offset;
  }
  if (!image_soi) throw ProblemError(MediaCode::kJpegNoImageStart);
  if (*image_soi == *first_soi) return {data};

  JpegPieces pieces{data.subspan(*image_soi, *scan - *image_soi)};
  std::size_t from = *first_soi + 2;
  for (const JpegMarker& m : markers) {
    if (m.offset < from || (m.code != kJpegSoi && m.code != kJpegEoi)) continue;
    if (m.offset > from) pieces.push_back(data.subspan(from, m.offset - from));
    if (m.offset >= *image_soi) break;
    from = m.offset + 2;
  }
  pieces.push_back(data.subspan(*scan));
  return pieces;
}

void JpegTablesHandler(TagContext& ctx, const Tag& tag) {
  ctx.state.bitmaps->Note(ctx, tag);
  WalkState& state = ctx.state;
  state.jpeg_tables = ReadJpegTables(tag);
  state.jpeg_tables_seen = true;
  if (state.pending_jpeg.empty()) return;
  const ByteView pending = std::exchange(state.pending_jpeg, ByteView{});
  const ItemOrigin origin{Code(TagCode::kDefineBits), state.pending_jpeg_id, state.pending_jpeg_offset};
  const JpegPieces pieces =
      ForPicture(origin.character, [&] { return SpliceJpegTables(pending, state.jpeg_tables); });
  AddJpegItem(ctx, pieces, tag.code, state.image_id, origin);
}

void DefineBitsHandler(TagContext& ctx, const Tag& tag) {
  ctx.state.bitmaps->Note(ctx, tag);
  WalkState& state = ctx.state;
  const JpegRecord record = ReadImageRecord(state, tag, ReadJpeg);
  const std::uint16_t id = record.id;
  // Once any JPEGTables has come, even an empty one, no later one is to be
  // expected: the image is made at once.
  if (state.jpeg_tables_seen) {
    const JpegPieces pieces = ForPicture(id, [&] { return SpliceJpegTables(record.data, state.jpeg_tables); });
    AddJpegItem(ctx, pieces, tag.code, id, {tag.code, id, tag.offset});
    return;
  }
  // This image waits for its tables. One that was already waiting gets none,
  // so rather than be lost it becomes an item as it stands, under its own id.
  const ByteView earlier = std::exchange(state.pending_jpeg, record.data);
  const std::uint16_t earlier_id = std::exchange(state.pending_jpeg_id, id);
  const std::uint64_t earlier_offset = std::exchange(state.pending_jpeg_offset, tag.offset);
  if (!earlier.empty()) AddJpegItem(ctx, {earlier}, tag.code, earlier_id, {tag.code, earlier_id, earlier_offset});
}

void DefineBitsJpegWithAlphaHandler(TagContext& ctx, const Tag& tag) {
  ctx.state.bitmaps->Note(ctx, tag);
  const JpegRecord record = ReadImageRecord(ctx.state, tag, ReadJpeg);
  const std::uint16_t id = record.id;
  std::optional<MadeJpeg> jpeg = AddImageFromData(ctx, record.data, tag);
  // PNG and GIF data carry their own transparency.
  if (!jpeg || record.alpha.empty()) return;
  const std::uint64_t pixels = std::uint64_t(jpeg->size.width) * std::uint64_t(jpeg->size.height);
  if (pixels > ctx.limits.decoded_pixels)
    throw ProblemError(Problem(MediaCode::kPictureTooLarge, {.width = std::uint64_t(jpeg->size.width),
                                                               .height = std::uint64_t(jpeg->size.height),
                                                               .most = ctx.limits.decoded_pixels})
                           .Of(id));
  const ItemOrigin origin{tag.code, id, tag.offset};
  auto recipe = std::make_shared<JpegWithAlpha>(std::move(jpeg->bytes), ctx.MoviePieces({record.alpha}), jpeg->size,
                                                ctx.limits.decoded_pixels, origin);
  ctx.Add(Item{std::to_string(id) + "a" + std::to_string(tag.code) + ".alpha.PNG", ItemKind::kPng,
               ItemBytes::Deferred(std::move(recipe)), origin, PictureFacts(jpeg->size)});
}

void DefineBitsJpegHandler(TagContext& ctx, const Tag& tag) {
  ctx.state.bitmaps->Note(ctx, tag);
  AddImageFromData(ctx, ReadImageRecord(ctx.state, tag, ReadJpeg).data, tag);
}

void FlushPendingJpeg(TagContext& ctx) {
  // A DefineBits that never got a JPEGTables: as it stands (it may well carry
  // tables of its own) rather than lost.
  WalkState& state = ctx.state;
  if (state.pending_jpeg.empty()) return;
  const ByteView pending = std::exchange(state.pending_jpeg, ByteView{});
  const std::uint16_t code = Code(TagCode::kDefineBits);
  AddJpegItem(ctx, {pending}, code, state.pending_jpeg_id, {code, state.pending_jpeg_id, state.pending_jpeg_offset});
}

}  // namespace quarrimo
