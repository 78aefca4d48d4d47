// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/vector_handlers.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "codec/png_writer.h"
#include "extract/characters.h"
#include "extract/memory_budget.h"
#include "extract/movie_bitmaps.h"
#include "extract/vector_items.h"
#include "render/font_outline.h"
#include "render/geometry.h"
#include "render/glyph_sheet.h"
#include "render/painter.h"
#include "render/shape_edges.h"
#include "render/shape_paths.h"
#include "render/svg_writer.h"
#include "render/truetype_writer.h"
#include "swf/bit_reader.h"
#include "swf/byte_reader.h"
#include "swf/font_records.h"
#include "swf/shape_records.h"

namespace quarrimo {
namespace {

// The id and bounds at the head of a shape's or morph shape's body.
struct ShapeHead {
  std::uint16_t id = 0;
  // For a morph shape these are the bounds at its start.
  TwipsRect bounds;
  TwipsRect end_bounds;  // a morph shape's
};

// Each read moves the same bit reader on, so the order is the tag's own: id, bounds, then a morph
// shape's second bounds. The edges that follow stay unread until an item is made, which keeps the
// walk cheap.
ShapeHead ReadShapeHead(const Tag& tag, bool morph) {
  BitReader bits(tag.body);
  ShapeHead head;
  head.id = bits.u16le();
  head.bounds = ReadRect(bits);
  if (morph) head.end_bounds = ReadRect(bits);
  return head;
}


// A shape or a morph shape at one end, as edges over its bounds.
struct DrawnShape {
  ShapeEdges edges;
  TwipsRect bounds;
  // Stays false for a morph shape; only a plain shape's record sets it.
  bool non_zero_winding = false;
};

// Chooses the record reader as well as the end: kNone reads the tag as a plain shape, the other
// two read it as a morph shape.
enum class MorphEnd { kNone, kStart, kEnd };

// Reads the whole record afresh for each making or preview, so nothing parsed is kept between
// them. Throws when the edges pass the limit.
DrawnShape DrawShapeTag(const Origin& origin, const MovieCharacters& characters, MorphEnd end, const Limits& limits) {
  // Fetched by place in the dictionary each time, not kept from the walk, because Detach may have
  // moved the body since.
  const Tag tag = characters.At(origin.place).AsTag();
  DrawnShape drawn;
  if (end == MorphEnd::kNone) {
    const DefineShapeRecord record = ReadDefineShape(tag);
    // Counted before the records are turned into edges, so an oversized shape is refused before
    // that memory is spent.
    RequireDrawable(CountEdges(record.shape), limits);
    drawn.edges = ShapeEdgesOf(record.shape);
    drawn.bounds = record.bounds;
    drawn.non_zero_winding = record.non_zero_winding;
    return drawn;
  }
  const DefineMorphShapeRecord record = ReadDefineMorphShape(tag);
  // Both ends count towards one limit even though a single end is drawn, since the edges of both
  // are read to find those at either ratio.
  RequireDrawable(CountEdges(record.start_edges) + CountEdges(record.end_edges), limits);
  // The ratio runs from 0 at the start to 65535 at the end. The bounds below have to be of the
  // same end, or the picture would be cropped or shifted.
  drawn.edges = MorphEdgesAt(record, end == MorphEnd::kStart ? 0 : 65535);
  drawn.bounds = end == MorphEnd::kStart ? record.start_bounds : record.end_bounds;
  return drawn;
}


// A shape's or morph shape's SVG document, or its picture at `scale`.
class ShapeRecipe : public VectorRecipe {
 public:
  enum class Output { kSvg, kPng };
  // `scale` and `picture_bytes` matter to the PNG alone; the SVG is given 1.0 and 0. `tells`
  // decides whether the notices found while drawing reach the caller.
  ShapeRecipe(std::shared_ptr<const Drawing> drawing, Origin origin, std::size_t movie_size, MorphEnd end,
              Output output, double scale, std::uint64_t picture_bytes, bool tells)
      : VectorRecipe(std::move(drawing), std::move(origin), movie_size), end_(end), output_(output), scale_(scale),
        picture_bytes_(picture_bytes), tells_(tells) {}

  // A 100-byte tag holds at most 100 × 8 / 10 = 80 edges, so, with an edge limit no lower than
  // that, drawing costs 32 × 100 + 200 × 80 = 19200 bytes. The PNG adds its pixels twice, because
  // they and the file encoded from them exist together; the SVG adds 0.
  std::uint64_t MakingCost() const override {
    return DrawingCost(origin().size, drawing().limits) + picture_bytes_ * (output_ == Output::kPng ? 2 : 1);
  }

  // Draws, then writes the SVG or the PNG, gathering notices on the way. They are handed over as
  // the last step, so a making that throws leaves `notices` as it was.
  Bytes MakeNoting(std::vector<Problem>& notices) const override {
    return Located(origin(), [&] {
      const DrawnShape drawn = DrawShapeTag(origin(), *drawing().characters, end_, drawing().limits);
      MemoryBudget memory(drawing().limits);
      MovieBitmapSource bitmaps(drawing().characters->Bitmaps(), memory, drawing().limits);
      Notices found(origin());
      NoteEdges(drawn.edges, *drawing().characters, found);
      Bytes bytes;
      if (output_ == Output::kSvg) {
        const ShapePaths paths = ShapePathsOf(drawn.edges);
        // Only the SVG branch builds paths, so open contours are counted here and not for the PNG.
        if (paths.open_contours != 0) found.Add(Problem(MediaCode::kShapeNotClosed, {.count = paths.open_contours}));
        const std::string svg = ShapeSvg(paths, drawn.bounds, &bitmaps,
                                         {.non_zero_winding = drawn.non_zero_winding,
                                          .movie_version = drawing().movie_version});
        bytes.assign(svg.begin(), svg.end());
      } else {
        Bitmap picture = Paint(drawn, bitmaps, scale_);
        // The painter gives premultiplied colour, while PNG stores straight alpha; without this
        // step half-covered edges would come out too dark.
        ToStraightAlpha(picture);
        bytes = EncodePng(RgbaPicture{picture.width, picture.height, std::move(picture.rgba)});
      }
      // Has to follow the drawing: `bitmaps` knows of a failed decode only once a fill has asked
      // for that bitmap.
      NoteBitmapFailures(drawn.edges, bitmaps, found);
      // The SVG item tells what both of a shape's items lack; its picture, made
      // from the same records, says nothing more.
      if (tells_) notices.insert(notices.end(), found.list().begin(), found.list().end());
      return bytes;
    });
  }

  // Paints from the records without writing SVG or PNG, at a scale of its own instead of `scale_`,
  // and gathers no notices.
  Bitmap Picture(std::uint32_t most_side) const override {
    return Located(origin(), [&] {
      const DrawnShape drawn = DrawShapeTag(origin(), *drawing().characters, end_, drawing().limits);
      MemoryBudget memory(drawing().limits);
      MovieBitmapSource bitmaps(drawing().characters->Bitmaps(), memory, drawing().limits);
      const double largest =
          static_cast<double>(std::max(drawn.bounds.Width(), drawn.bounds.Height())) / kTwipsPerPixel;
      // Shrinks, never enlarges. Bounds 40000 twips wide are 2000 pixels; with `most_side` 500 the
      // scale is 0.25 and the picture 500 wide. Empty bounds give a largest side of 0, hence scale
      // 1 and a picture of one pixel.
      const double scale = largest > most_side ? most_side / largest : 1.0;
      return Paint(drawn, bitmaps, scale);
    });
  }

 private:
  // Shared by the PNG and the preview. The walk checked the size at its own scale only, so the
  // limits are tested again for the scale given here.
  Bitmap Paint(const DrawnShape& drawn, BitmapSource& bitmaps, double scale) const {
    const std::uint64_t width = PixelsOver(drawn.bounds.Width(), scale);
    const std::uint64_t height = PixelsOver(drawn.bounds.Height(), scale);
    const std::uint64_t most = drawing().limits.painted_pixels;
    // The sides are tested first, so the product is only formed from two sides already within
    // bounds.
    if (width > kPaintMostSide || height > kPaintMostSide || width * height > most)
      throw ProblemError(MediaCode::kPaintedTooLarge, {.width = width, .height = height, .most = most});
    const double s = scale / kTwipsPerPixel;
    // Twips to pixels, with the corner of the bounds moved to 0,0. At scale 1, s is 1/20: with
    // x_min = -200 the shift is +10, so x = -200 lands on 0 and x = 200 on 20.
    const Affine to_pixels{s, 0, 0, s, -drawn.bounds.x_min * s, -drawn.bounds.y_min * s};
    return PaintShape(drawn.edges, to_pixels, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                      &bitmaps, {.max_pixels = most, .non_zero_winding = drawn.non_zero_winding});
  }

  MorphEnd end_;
  Output output_;
  double scale_;
  std::uint64_t picture_bytes_;
  bool tells_;
};

// An embedded font's outline, its DefineFontInfo looked up when it is made
// (it may come after the font in the movie).
FontOutline OutlineOf(const Origin& origin, const MovieCharacters& characters, const Limits& limits) {
  const Tag tag = characters.At(origin.place).AsTag();
  if (tag.code == Code(TagCode::kDefineFont)) {
    const DefineFontRecord font = ReadDefineFont(tag);
    // Summed over all glyphs: the limit holds for the font as a whole, because its sheet is drawn
    // as one set of edges.
    std::uint64_t edges = 0;
    for (const Shape& glyph : font.glyphs) edges += CountEdges(glyph);
    RequireDrawable(edges, limits);
    std::optional<DefineFontInfoRecord> info;
    // Looked up by the font's id, not by place. With no info tag, or one that can't be read,
    // `info` stays empty and a null pointer is passed on.
    if (const CharacterTag* noted = characters.FontInfo(origin.id)) {
      try {
        info = ReadDefineFontInfo(noted->AsTag());
      } catch (const ProblemError&) {
        // Its own problem is the walk's; the glyphs go without codes.
      }
    }
    return FontOutlineOf(font, info ? &*info : nullptr);
  }
  // Serves DefineFont2 and DefineFont3 alike. These carry their own name and codes, so no info tag
  // is looked for.
  const DefineFont2Record font = ReadDefineFont2(tag);
  std::uint64_t edges = 0;
  for (const Shape& glyph : font.glyphs) edges += CountEdges(glyph);
  RequireDrawable(edges, limits);
  return FontOutlineOf(font);
}

// Makes either the font file or the glyph sheet from the same outline, which is read anew each
// time. It adds nothing to the notices.
class FontRecipe : public VectorRecipe {
 public:
  enum class Output { kTrueType, kGlyphSheet };
  FontRecipe(std::shared_ptr<const Drawing> drawing, Origin origin, std::size_t movie_size, Output output)
      : VectorRecipe(std::move(drawing), std::move(origin), movie_size), output_(output) {}

  std::uint64_t MakingCost() const override {
    // The file, some 10 bytes a point, is smaller than the drawing.
    return 2 * DrawingCost(origin().size, drawing().limits);
  }

  Bytes MakeNoting(std::vector<Problem>&) const override {
    return Located(origin(), [&] {
      const FontOutline outline = OutlineOf(origin(), *drawing().characters, drawing().limits);
      if (output_ == Output::kTrueType) return WriteTrueType(outline);
      const std::string svg = GlyphSheetSvg(outline);
      return Bytes(svg.begin(), svg.end());
    });
  }

  Bitmap Picture(std::uint32_t most_side) const override {
    return Located(origin(), [&] {
      const FontOutline outline = OutlineOf(origin(), *drawing().characters, drawing().limits);
      TwipsRect bounds;
      // Lays the glyphs out and fills in `bounds`, which the size below depends on.
      const ShapeEdges edges = GlyphSheetEdges(outline, bounds);
      const double largest = static_cast<double>(std::max(bounds.Width(), bounds.Height())) / kTwipsPerPixel;
      const double scale = largest > most_side ? most_side / largest : 1.0;
      const std::uint64_t width = PixelsOver(bounds.Width(), scale);
      const std::uint64_t height = PixelsOver(bounds.Height(), scale);
      const std::uint64_t most = drawing().limits.painted_pixels;
      // The scale has brought both sides down to `most_side`, a 32-bit number, so the product fits
      // in 64 bits without a test of each side.
      if (width * height > most)
        throw ProblemError(MediaCode::kPaintedTooLarge, {.width = width, .height = height, .most = most});
      const double s = scale / kTwipsPerPixel;
      // Scaled but not shifted, unlike a shape: the bounds give only the sheet's size. No bitmap
      // source is passed, as the glyphs have no bitmap fills.
      Bitmap sheet = PaintShape(edges, Affine::Scale(s, s), static_cast<std::uint32_t>(width),
                                static_cast<std::uint32_t>(height), nullptr, {.max_pixels = most});
      // Glyphs in black want a page under them to be seen.
      for (std::size_t i = 0; i + 3 < sheet.rgba.size(); i += 4) {
        // Lays the premultiplied pixel over white. Black at alpha 128 gives 0 + 127 = 127 in each
        // channel, and an empty pixel gives 255. Premultiplied colour is no greater than its
        // alpha, so the sum stays within a byte. Alpha must be read before it is set to 255.
        const unsigned cover = 255u - sheet.rgba[i + 3];
        for (int c = 0; c < 3; ++c) sheet.rgba[i + c] = static_cast<std::uint8_t>(sheet.rgba[i + c] + cover);
        sheet.rgba[i + 3] = 255;
      }
      return sheet;
    });
  }

 private:
  Output output_;
};


// Adds the SVG, then the PNG if its size is allowed. Both are deferred: here only sizes are worked
// out, and the recipes draw later.
void AddShapeItems(TagContext& ctx, const Origin& origin, const TwipsRect& bounds, MorphEnd end,
                   const std::string& svg_line, const std::string& png_line, bool tells) {
  const std::shared_ptr<const Drawing> drawing = DrawingOf(ctx);
  const ItemOrigin item_origin{origin.code, origin.id, origin.offset};
  // Reports the problem itself when the picture would be too large, and comes back empty; the SVG
  // is still added.
  const auto size = PictureSize(ctx, bounds, origin);
  const std::uint64_t picture_bytes = size ? PaintBytes(static_cast<std::uint32_t>(size->first),
                                                        static_cast<std::uint32_t>(size->second))
                                           : 0;
  // Its facts give the size at scale 1, the PNG's the size at the walk's scale: 4000 × 2000 twips
  // at scale 2 are 200 × 100 here and 400 × 200 there.
  ctx.Add(Item{svg_line, ItemKind::kSvg,
               ItemBytes::Deferred(std::make_shared<ShapeRecipe>(drawing, origin, ctx.movie.size(), end,
                                                                 ShapeRecipe::Output::kSvg, 1.0, 0, tells)),
               item_origin, BoundsFacts(bounds)});
  if (!size) return;
  ItemFacts facts;
  facts.width = static_cast<std::uint32_t>(size->first);
  facts.height = static_cast<std::uint32_t>(size->second);
  ctx.Add(Item{png_line, ItemKind::kPng,
               ItemBytes::Deferred(std::make_shared<ShapeRecipe>(drawing, origin, ctx.movie.size(), end,
                                                                 ShapeRecipe::Output::kPng, ctx.open.scale,
                                                                 picture_bytes, false)),
               item_origin, facts});
}


// A font listed by name alone, with nothing to save.
void AddNamedFont(TagContext& ctx, const Tag& tag, std::uint16_t id, ItemFacts facts) {
  // Built before `facts` is moved into the item below. Without a name the line is the id and a
  // space.
  const std::string line = std::to_string(id) + " " + facts.name.value_or("");
  ctx.Add(Item{line, ItemKind::kNone, ItemBytes(), {tag.code, id, tag.offset}, std::move(facts)});
}

// A DefineFontInfo's name, read from its head, when the walk has met it.
std::optional<std::string> InfoName(const MovieCharacters& characters, std::uint16_t id) {
  const CharacterTag* info = characters.FontInfo(id);
  // Two bytes of id, one of length, then the name: a length of 5 needs 8 bytes. A body cut short
  // gives no name instead of failing the font.
  if (info == nullptr || info->body.size() < 3) return std::nullopt;
  const std::size_t length = info->body[2];
  if (info->body.size() < 3 + length) return std::nullopt;
  return FontNameText(info->body.subspan(3, length), id);
}

}  // namespace

void DefineShapeHandler(TagContext& ctx, const Tag& tag) {
  const ShapeHead head = ReadShapeHead(tag, /*morph=*/false);
  const std::string id = std::to_string(head.id);
  AddShapeItems(ctx, OriginOf(ctx, tag, head.id), head.bounds, MorphEnd::kNone, id + ".SVG", id + ".shape.PNG", true);
}

void DefineMorphShapeHandler(TagContext& ctx, const Tag& tag) {
  const ShapeHead head = ReadShapeHead(tag, /*morph=*/true);
  const std::string id = std::to_string(head.id);
  // Both ends share one origin, as they come from one tag; only the MorphEnd tells their recipes
  // apart.
  const Origin origin = OriginOf(ctx, tag, head.id);
  AddShapeItems(ctx, origin, head.bounds, MorphEnd::kStart, id + ".start.SVG", id + ".start.PNG", true);
  // Passes false so that the start's SVG alone tells the notices of the record both ends share.
  AddShapeItems(ctx, origin, head.end_bounds, MorphEnd::kEnd, id + ".end.SVG", id + ".end.PNG", false);
}

// Reads just far enough for the name and the glyph count, then adds either a named line or two
// deferred items.
void DefineFontHandler(TagContext& ctx, const Tag& tag) {
  ByteReader body(tag.body);
  const std::uint16_t id = body.u16le();
  ItemFacts facts;
  if (tag.code == Code(TagCode::kDefineFont)) {
    // The first offset is the table's own size: two bytes a glyph.
    facts.glyphs = body.remaining() >= 2 ? body.u16le() / 2u : 0u;
    // Finds a name only if the info tag came before the font; otherwise the name stays unset. The
    // recipe looks again later and may find more.
    facts.name = InfoName(*ctx.state.characters, id);
  } else {
    body.u8();  // flags
    body.u8();  // language
    // The inner read takes the length byte, the outer one that many bytes of name; the glyph count
    // follows directly.
    facts.name = FontNameText(body.bytes(body.u8()), id);
    facts.glyphs = body.u16le();
  }
  if (facts.glyphs == 0u) {
    if (!facts.name) facts.name = FontNameText({}, id);
    AddNamedFont(ctx, tag, id, std::move(facts));
    return;
  }
  const std::shared_ptr<const Drawing> drawing = DrawingOf(ctx);
  const Origin origin = OriginOf(ctx, tag, id);
  const ItemOrigin item_origin{tag.code, id, tag.offset};
  const std::string name = std::to_string(id);
  // `facts` is copied here, not moved, because the glyph sheet's item needs it too.
  ctx.Add(Item{name + ".TTF", ItemKind::kTtf,
               ItemBytes::Deferred(
                   std::make_shared<FontRecipe>(drawing, origin, ctx.movie.size(), FontRecipe::Output::kTrueType)),
               item_origin, facts});
  ctx.Add(Item{name + ".glyphs.SVG", ItemKind::kSvg,
               ItemBytes::Deferred(
                   std::make_shared<FontRecipe>(drawing, origin, ctx.movie.size(), FontRecipe::Output::kGlyphSheet)),
               item_origin, facts});
}

void DefineFont4Handler(TagContext& ctx, const Tag& tag) {
  const DefineFont4Record font = ReadDefineFont4(tag);
  ItemFacts facts;
  facts.name = FontNameText(font.name, font.id);
  const ItemOrigin origin{tag.code, font.id, tag.offset};
  // The font's bytes are passed on as a piece of the movie, with no recipe and no dictionary
  // place.
  if (font.has_font_data && IsSfntFont(font.data)) {
    ctx.Add(Item{std::to_string(font.id) + ".OTF", ItemKind::kOtf, ctx.MoviePieces({font.data}), origin, facts});
    return;
  }
  // Only data that is present but not recognised is reported. A font with no data, or empty data,
  // is listed by name without a problem.
  if (font.has_font_data && !font.data.empty())
    ctx.Report(Problem(MediaCode::kFontDataUnknown).AtTag(tag.code).AtOffset(tag.offset).Of(font.id));
  AddNamedFont(ctx, tag, font.id, std::move(facts));
}

}  // namespace quarrimo
