// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/vector_items.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <variant>

namespace quarrimo {
namespace {

// What drawing takes beside the picture, per byte of the tag: its records
// as read (a record of some 40 bytes for each ten bits or more)...
constexpr std::uint64_t kRecordBytesPerTagByte = 32;
// ... and per edge, the edge with its halves in the paths and the painter's
// cells for it.
constexpr std::uint64_t kBytesPerEdge = 200;
constexpr std::uint64_t kLeastEdgeBits = 10;  // a straight edge's record of the fewest bits

// The most edges a tag of this size can hold, as drawing them is bounded.
std::uint64_t EdgesAtMost(std::size_t body_bytes, const Limits& limits) {
  return std::min<std::uint64_t>(std::uint64_t{body_bytes} * 8 / kLeastEdgeBits, limits.shape_edges);
}

}  // namespace

std::uint64_t DrawingCost(std::size_t body_bytes, const Limits& limits) {
  return kRecordBytesPerTagByte * body_bytes + kBytesPerEdge * EdgesAtMost(body_bytes, limits);
}

// Whole pixels over a length of twips at `scale`, rounded up; at least one,
// so that a shape of no width still makes a picture (transparent).
std::uint64_t PixelsOver(std::int64_t twips, double scale) {
  const double pixels = static_cast<double>(std::max<std::int64_t>(twips, 0)) * scale / kTwipsPerPixel;
  return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(pixels - 1e-9)));
}

namespace {

std::uint32_t PixelsOfBounds(std::int64_t twips) {
  const std::int64_t whole = (std::max<std::int64_t>(twips, 0) + 19) / 20;
  return static_cast<std::uint32_t>(std::min<std::int64_t>(whole, 0xFFFFFFFF));
}

}  // namespace

ItemFacts BoundsFacts(const TwipsRect& bounds) {
  ItemFacts facts;
  facts.width = PixelsOfBounds(bounds.Width());
  facts.height = PixelsOfBounds(bounds.Height());
  return facts;
}

void NoteFill(const FillStyle& fill, const MovieCharacters& characters, Notices& notices) {
  if (IsGradient(fill.type)) {
    const std::size_t count = fill.gradient.records.size();
    if (count == 0 || count > 15) notices.Add(Problem(MediaCode::kGradientRecords, {.count = count}));
  }
  // 65535 is what authoring tools write for a fill with no bitmap.
  if (IsBitmap(fill.type) && fill.bitmap_id != 0xFFFF && characters.Bitmaps()->Find(fill.bitmap_id) == nullptr) {
    const MediaCode code =
        characters.Find(fill.bitmap_id) != nullptr ? MediaCode::kBitmapFillNotBitmap : MediaCode::kBitmapFillMissing;
    notices.Add(Problem(code, {.named = fill.bitmap_id}));
  }
}

// The notices of a shape's edges and styles, and of the bitmaps its fills
// asked `bitmaps` for that could not be decoded.
void NoteEdges(const ShapeEdges& edges, const MovieCharacters& characters, Notices& notices) {
  if (edges.notes.bad_style_indices != 0)
    notices.Add(Problem(MediaCode::kStyleIndexPastTable, {.count = edges.notes.bad_style_indices}));
  if (edges.notes.unpaired_morph_edges != 0)
    notices.Add(Problem(MediaCode::kMorphEdgesUnpaired, {.count = edges.notes.unpaired_morph_edges}));
  for (const ShapeLayer& layer : edges.layers) {
    for (const FillStyle& fill : layer.styles.fills) NoteFill(fill, characters, notices);
    for (const LineStyle& line : layer.styles.lines)
      if (line.fill) NoteFill(*line.fill, characters, notices);
  }
}

void NoteBitmapFailures(const ShapeEdges& edges, const MovieBitmapSource& bitmaps, Notices& notices) {
  for (const ShapeLayer& layer : edges.layers)
    for (const FillStyle& fill : layer.styles.fills)
      if (IsBitmap(fill.type))
        if (const Problem* failure = bitmaps.Failure(fill.bitmap_id)) notices.Add(*failure);
}

std::uint64_t CountEdges(const Shape& shape) {
  std::uint64_t edges = 0;
  for (const ShapeRecord& record : shape.records)
    if (!std::holds_alternative<StyleChange>(record) && !std::holds_alternative<EndOfShape>(record)) ++edges;
  return edges;
}

void RequireDrawable(std::uint64_t edges, const Limits& limits) {
  if (edges > limits.shape_edges)
    throw ProblemError(MediaCode::kShapeTooComplex, {.most = limits.shape_edges, .count = edges});
}

// The dictionary's drawing context of this walk's movie, made once.
std::shared_ptr<const Drawing> DrawingOf(TagContext& ctx) {
  WalkState& state = ctx.state;
  if (!state.drawing) {
    auto drawing = std::make_shared<Drawing>();
    drawing->characters = state.characters;
    drawing->limits = ctx.limits;
    drawing->movie_version = ctx.header.version;
    state.drawing = drawing;
  }
  return std::static_pointer_cast<const Drawing>(state.drawing);
}

// The size of the picture of `bounds` at the walk's scale, or a problem
// that leaves the picture out (its SVG stays).
std::optional<std::pair<std::uint64_t, std::uint64_t>> PictureSize(TagContext& ctx, const TwipsRect& bounds,
                                                                    const Origin& origin) {
  const std::uint64_t width = PixelsOver(bounds.Width(), ctx.open.scale);
  const std::uint64_t height = PixelsOver(bounds.Height(), ctx.open.scale);
  const std::uint64_t most = ctx.limits.painted_pixels;
  if (width <= kPaintMostSide && height <= kPaintMostSide && width * height <= most) return std::pair{width, height};
  ctx.Report(origin.Located(Problem(MediaCode::kPaintedTooLarge, {.width = width, .height = height, .most = most})));
  return std::nullopt;
}

// The tag at hand, which the walk noted in the dictionary just before its
// handler was called.
Origin OriginOf(TagContext& ctx, const Tag& tag, std::uint16_t id) {
  const MovieCharacters& characters = *ctx.state.characters;
  if (characters.Count() == 0 || characters.At(characters.Count() - 1).offset != tag.offset)
    throw std::logic_error("a vector tag's handler ran before the tag was noted");
  return Origin{characters.Count() - 1, tag.code, tag.offset, tag.body.size(), id};
}

}  // namespace quarrimo
