#include "extract/jpeg_handlers.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "extract/catalogue.h"
#include "extract/jpeg_segments.h"
#include "swf/front_end.h"

namespace quarrimo {
namespace {

constexpr std::uint16_t kDefineBits = 6;

// Since SWF 8 the data of DefineBitsJPEG2/3 may be a whole PNG or GIF file.
std::optional<ImageFormat> EncodedFormat(ByteView data) {
  static constexpr std::array<std::uint8_t, 8> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto starts_with = [&](std::span<const std::uint8_t> sig) {
    return data.size() >= sig.size() && std::equal(sig.begin(), sig.end(), data.begin());
  };
  if (starts_with(kPng)) return ImageFormat::Png;
  static constexpr std::array<std::uint8_t, 6> kGif89 = {'G', 'I', 'F', '8', '9', 'a'};
  static constexpr std::array<std::uint8_t, 6> kGif87 = {'G', 'I', 'F', '8', '7', 'a'};
  if (starts_with(kGif89) || starts_with(kGif87)) return ImageFormat::Gif;
  return std::nullopt;
}

// The JPEG data of DefineBitsJPEG2/3. Flash writes a table block (SOI,
// DQT/DHT, EOI) and then an image block (SOI, frame header, SOS, scan, EOI);
// before SWF 8 it may also put the bytes FF D9 FF D8 in front. The image
// block is the one whose SOI is the last before the first SOS; the tables of
// the blocks before it go right before its SOS, without those blocks' SOI and
// EOI markers. Data with a single image block (one SOI, as most tools other
// than Flash write it) is a complete JPEG already and stays as it stands.
JpegPieces AssembleImageBlocks(ByteView data) {
  const std::vector<JpegMarker> markers = JpegMarkers(data);
  const std::optional<std::size_t> scan = FindJpegMarker(markers, kJpegSos);
  if (!scan) throw std::runtime_error("JPEG 数据中找不到 SOS 标记");
  std::optional<std::size_t> first_soi, image_soi;
  for (const JpegMarker& m : markers) {
    if (m.offset >= *scan) break;
    if (m.code != kJpegSoi) continue;
    if (!first_soi) first_soi = m.offset;
    image_soi = m.offset;
  }
  if (!image_soi) throw std::runtime_error("JPEG 数据中 SOS 标记之前没有 SOI 标记");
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

void MakeImageFromData(TagContext& ctx, ByteView data, std::uint16_t code) {
  const std::uint16_t id = ctx.state.ImageCharacterId;
  if (const std::optional<ImageFormat> format = EncodedFormat(data)) {
    MakeJpegItem(ctx, {data}, code, id, *format);
  } else {
    MakeJpegItem(ctx, AssembleImageBlocks(data), code, id);
  }
}

const char* KindOf(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return "png";
    case ImageFormat::Gif: return "gif";
    case ImageFormat::Jpeg: break;
  }
  return "jpg";
}

const char* LineSuffix(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return ".PNG";
    case ImageFormat::Gif: return ".GIF";
    case ImageFormat::Jpeg: break;
  }
  return ".JPG";
}

}  // namespace

void MakeJpegItem(TagContext& ctx, const JpegPieces& pieces, std::uint16_t code, std::uint16_t character_id,
                  ImageFormat format) {
  // The image is its pieces where they lie in the movie: nothing is copied,
  // however often a movie's tables are spliced in.
  ItemBytes bytes(ctx.movie_owner, ctx.movie, std::vector<ByteSpan>(pieces.begin(), pieces.end()));
  Catalogue& catalogue = ctx.catalogue;
  auto image = std::make_unique<JpegImage>();
  JpegImage& held = *image;
  catalogue.StoreJpeg(std::move(image));
  if (format == ImageFormat::Jpeg) {
    held.LoadFromPieces(std::move(bytes));
  } else {
    held.HoldEncoded(std::move(bytes), format);
  }
  catalogue.SetEntry(catalogue.JpegCounter, KindOf(format));
  ctx.ui.AppendLine(std::to_string(character_id) + "a" + std::to_string(code) + LineSuffix(format));
  catalogue.AdvanceJpeg();
}

JpegPieces SpliceJpegTables(ByteView image, ByteView tables) {
  if (tables.empty()) return {image};
  // From offset 1: the image's own SOI stands at 0.
  const std::optional<std::size_t> scan = FindJpegMarker(JpegMarkers(image), kJpegSos, 1);
  if (!scan) throw std::runtime_error("DefineBits 图像中找不到 SOS 标记，无法插入 JPEGTables 的表");
  return {image.first(*scan), tables, image.subspan(*scan)};
}

void JpegTablesHandler(TagContext& ctx, const Tag& tag) {
  WalkState& state = ctx.state;
  // The tables without the SOI in front and the EOI behind. Flash writes an
  // empty JPEGTables (length 0) when every image carries its own tables.
  const ByteView body = tag.body;
  state.JpegTablesData = body.size() >= 4 ? body.subspan(2, body.size() - 4) : ByteView{};
  state.JpegTablesSeen = true;
  if (state.PendingJpegData.empty()) return;
  const ByteView pending = std::exchange(state.PendingJpegData, ByteView{});
  MakeJpegItem(ctx, SpliceJpegTables(pending, state.JpegTablesData), tag.code, state.ImageCharacterId);
}

void DefineBitsHandler(TagContext& ctx, const Tag& tag) {
  WalkState& state = ctx.state;
  ByteReader body(tag.body);
  const std::uint16_t id = body.u16le();
  state.ImageCharacterId = id;
  const ByteView image = body.rest();
  // Once any JPEGTables has come, even an empty one, no later one is to be
  // expected: the image is made at once.
  if (state.JpegTablesSeen) {
    MakeJpegItem(ctx, SpliceJpegTables(image, state.JpegTablesData), tag.code, id);
    return;
  }
  // This image waits for its tables. One that was already waiting gets none,
  // so rather than be lost it becomes an item as it stands, under its own id.
  const ByteView earlier = std::exchange(state.PendingJpegData, image);
  const std::uint16_t earlier_id = std::exchange(state.PendingJpegId, id);
  if (!earlier.empty()) MakeJpegItem(ctx, {earlier}, tag.code, earlier_id);
}

void DefineBitsJpeg2Handler(TagContext& ctx, const Tag& tag) {
  ByteReader body(tag.body);
  ctx.state.ImageCharacterId = body.u16le();
  MakeImageFromData(ctx, body.rest(), tag.code);
}

void DefineBitsJpeg3Handler(TagContext& ctx, const Tag& tag) {
  ByteReader body(tag.body);
  ctx.state.ImageCharacterId = body.u16le();
  const std::uint32_t alpha_offset = body.u32le();
  // An AlphaDataOffset past the end of the tag leaves the JPEG data running
  // to the end of the body; the alpha data after it is never read anyway.
  MakeImageFromData(ctx, body.bytes(std::min<std::size_t>(alpha_offset, body.remaining())), tag.code);
}

void FlushPendingJpeg(TagContext& ctx) {
  // A DefineBits that never got a JPEGTables: as it stands (it may well carry
  // tables of its own) rather than lost.
  WalkState& state = ctx.state;
  if (state.PendingJpegData.empty()) return;
  const ByteView pending = std::exchange(state.PendingJpegData, ByteView{});
  MakeJpegItem(ctx, {pending}, kDefineBits, state.PendingJpegId);
}

}  // namespace quarrimo
