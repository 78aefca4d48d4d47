// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Vector tags for tests, written field by field with the bit writer:
// DefineShape with solid fills (RGB, as DefineShape and DefineShape2 hold
// them), DefineMorphShape with solid fills, DefineFont2 and DefineFont with
// one square glyph, DefineFontInfo, DefineText, DefineEditText, DefineButton2. Coordinates are twips (font units for
// glyphs).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bit_writer.h"
#include "swf/basic_records.h"
#include "swf/movie.h"
#include "swf/text_records.h"
#include "swf_builder.h"

namespace quarrimo::test {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// FILLSTYLEARRAY of solid RGB fills (or RGBA with `alpha`, for DefineShape3).
inline Bytes SolidFills(const std::vector<Rgb>& fills, bool alpha = false) {
  Bytes out = U8(static_cast<std::uint8_t>(fills.size()));
  for (const Rgb& c : fills) {
    Append(out, {0x00, c.r, c.g, c.b});
    if (alpha) Append(out, U8(255));
  }
  return out;
}

// A DefineShape (or DefineShape2, 3: `code`) body over `bounds` with those
// fills and no lines, its records written by `draw`.
inline Bytes ShapeBody(std::uint16_t id, std::int32_t x_min, std::int32_t x_max, std::int32_t y_min,
                       std::int32_t y_max, const Bytes& fills, unsigned fill_bits,
                       const std::function<void(ShapeRecordWriter&)>& draw) {
  BitWriter w;
  w.U16(id);
  WriteRect(w, x_min, x_max, y_min, y_max);
  w.Raw(fills).U8(0).Ub(fill_bits, 4).Ub(0, 4);
  ShapeRecordWriter records(w, fill_bits, 0);
  draw(records);
  records.End();
  return w.Take();
}

// A rectangle in fill 1, drawn with the fill on its right.
inline Bytes RectangleShape(std::uint16_t id, std::int32_t width, std::int32_t height, Rgb colour) {
  return ShapeBody(id, 0, width, 0, height, SolidFills({colour}), 1, [&](ShapeRecordWriter& r) {
    r.StyleChange({.move_to = std::pair{0, 0}, .fill0 = 0, .fill1 = 1})
        .Line(width, 0)
        .Line(0, height)
        .Line(-width, 0)
        .Line(0, -height);
  });
}

// A square of `side` twips cut along its diagonal into two fills: the
// diagonal one edge with fill 1 on its right and fill 2 on its left
// (`shared_edge`), or each triangle its own outline with the diagonal drawn
// twice, once each way.
inline Bytes DiagonalSquare(std::uint16_t id, std::int32_t side, bool shared_edge) {
  const Bytes fills = SolidFills({{255, 0, 0}, {0, 0, 255}});
  if (shared_edge)
    return ShapeBody(id, 0, side, 0, side, fills, 2, [&](ShapeRecordWriter& r) {
      r.StyleChange({.move_to = std::pair{0, 0}, .fill0 = 0, .fill1 = 1})
          .Line(side, 0)
          .Line(0, side)
          .StyleChange({.fill0 = 2, .fill1 = 1})
          .Line(-side, -side)
          .StyleChange({.fill0 = 2, .fill1 = 0})
          .Line(0, side)
          .Line(side, 0);
    });
  return ShapeBody(id, 0, side, 0, side, fills, 2, [&](ShapeRecordWriter& r) {
    r.StyleChange({.move_to = std::pair{0, 0}, .fill0 = 0, .fill1 = 1})
        .Line(side, 0)
        .Line(0, side)
        .Line(-side, -side)
        .StyleChange({.move_to = std::pair{0, 0}, .fill0 = 0, .fill1 = 2})
        .Line(side, side)
        .Line(-side, 0)
        .Line(0, -side);
  });
}

// A DefineMorphShape body: a red square of `start` twips turning into a
// blue one of `end`, both from the origin.
inline Bytes MorphSquareBody(std::uint16_t id, std::int32_t start, std::int32_t end) {
  const auto edges = [](std::int32_t side, bool styles) {
    BitWriter w;
    w.Ub(styles ? 1 : 0, 4).Ub(0, 4);
    ShapeRecordWriter r(w, styles ? 1 : 0, 0);
    if (styles)
      r.StyleChange({.move_to = std::pair{0, 0}, .fill0 = 0, .fill1 = 1});
    else
      r.MoveTo(0, 0);
    r.Line(side, 0).Line(0, side).Line(-side, 0).Line(0, -side).End();
    return w.Take();
  };
  BitWriter w;
  w.U16(id);
  WriteRect(w, 0, start, 0, start);
  WriteRect(w, 0, end, 0, end);
  const Bytes styles = Concat({U8(1), Bytes{0x00, 255, 0, 0, 255, 0, 0, 255, 255}, U8(0)});
  const Bytes start_edges = edges(start, true);
  w.U32(static_cast<std::uint32_t>(styles.size() + start_edges.size()));
  w.Raw(styles).Raw(start_edges).Raw(edges(end, false));
  return w.Take();
}

// A glyph's SHAPE: a square from (100, -700) to (600, 0) in fill 1.
inline Bytes SquareGlyph() {
  BitWriter w;
  w.Ub(1, 4).Ub(0, 4);
  ShapeRecordWriter r(w, 1, 0);
  r.StyleChange({.move_to = std::pair{100, -700}, .fill0 = 1}).Line(500, 0).Line(0, 700).Line(-500, 0).Line(0, -700);
  r.End();
  return w.Take();
}

// A DefineFont2 body named `name` with `glyphs` square glyphs coded from
// 'A' on (8-bit offsets and codes, no layout).
inline Bytes Font2Body(std::uint16_t id, const std::string& name, std::uint16_t glyphs) {
  const Bytes glyph = SquareGlyph();
  Bytes offsets, shapes, codes;
  const std::uint16_t table = static_cast<std::uint16_t>(2 * (glyphs + 1));
  for (std::uint16_t i = 0; i < glyphs; ++i) {
    Append(offsets, U16(static_cast<std::uint16_t>(table + i * glyph.size())));
    Append(shapes, glyph);
    Append(codes, U8(static_cast<std::uint8_t>('A' + i)));
  }
  const Bytes code_table = glyphs > 0 ? U16(static_cast<std::uint16_t>(table + glyphs * glyph.size())) : Bytes{};
  return Concat({U16(id), U8(0), U8(0), U8(static_cast<std::uint8_t>(name.size())), Text(name), U16(glyphs), offsets,
                 code_table, shapes, codes});
}

// A DefineFont body of `glyphs` square glyphs, and a DefineFontInfo giving
// them 8-bit codes from 'A' on.
inline Bytes Font1Body(std::uint16_t id, std::uint16_t glyphs) {
  const Bytes glyph = SquareGlyph();
  Bytes offsets, shapes;
  for (std::uint16_t i = 0; i < glyphs; ++i) {
    Append(offsets, U16(static_cast<std::uint16_t>(2 * glyphs + i * glyph.size())));
    Append(shapes, glyph);
  }
  return Concat({U16(id), offsets, shapes});
}
inline Bytes FontInfoBody(std::uint16_t id, const std::string& name, std::uint16_t glyphs) {
  Bytes codes;
  for (std::uint16_t i = 0; i < glyphs; ++i) Append(codes, U8(static_cast<std::uint8_t>('A' + i)));
  return Concat({U16(id), U8(static_cast<std::uint8_t>(name.size())), Text(name), U8(0), codes});
}

struct GlyphRun {
  std::optional<std::uint16_t> font{};
  std::optional<std::uint16_t> height{};  // with the font
  std::optional<Colour> colour{};
  std::optional<std::int16_t> x{}, y{};
  std::vector<GlyphEntry> glyphs;
};

// The body of a DefineText (version 1, RGB colours) or DefineText2 (RGBA),
// written bit by bit as the format lays it out (so the text reader unpacks
// its glyph entries).
inline Bytes TextBody(std::uint16_t id, int version, const TwipsRect& bounds, const MatrixFields& matrix,
                      const std::vector<GlyphRun>& runs) {
  constexpr unsigned kGlyphBits = 8, kAdvanceBits = 14;
  BitWriter w;
  w.U16(id);
  WriteRect(w, bounds.x_min, bounds.x_max, bounds.y_min, bounds.y_max);
  WriteMatrix(w, matrix);
  w.U8(kGlyphBits).U8(kAdvanceBits);
  for (const GlyphRun& run : runs) {
    w.Align().Ub(1, 1).Ub(0, 3).Flag(run.font.has_value()).Flag(run.colour.has_value()).Flag(run.y.has_value());
    w.Flag(run.x.has_value());
    if (run.font) w.U16(*run.font);
    if (run.colour) {
      w.U8(run.colour->r).U8(run.colour->g).U8(run.colour->b);
      if (version == 2) w.U8(run.colour->a);
    }
    if (run.x) w.S16(*run.x);
    if (run.y) w.S16(*run.y);
    if (run.font) w.U16(run.height.value_or(0));
    w.U8(static_cast<std::uint8_t>(run.glyphs.size()));
    for (const GlyphEntry& g : run.glyphs) w.Ub(g.index, kGlyphBits).Sb(g.advance, kAdvanceBits);
  }
  w.U8(0);
  return w.Take();
}

struct EditText {
  std::uint16_t id = 0;
  TwipsRect bounds;
  std::optional<std::uint16_t> font{};
  bool html = false, outlines = false;
  std::string variable;
  std::optional<std::string> text{};
};

// A DefineEditText body: the font 20 px tall, the text opaque black.
inline Bytes EditTextBody(const EditText& e) {
  BitWriter w;
  w.U16(e.id);
  WriteRect(w, e.bounds.x_min, e.bounds.x_max, e.bounds.y_min, e.bounds.y_max);
  // HasText, WordWrap, Multiline, Password, ReadOnly, HasTextColor, HasMaxLength, HasFont;
  // HasFontClass, AutoSize, HasLayout, NoSelect, Border, WasStatic, HTML, UseOutlines.
  w.Align().Flag(e.text.has_value()).Flag(false).Flag(true).Flag(false).Flag(true).Flag(true).Flag(false);
  w.Flag(e.font.has_value());
  w.Flag(false).Flag(false).Flag(false).Flag(false).Flag(false).Flag(false).Flag(e.html).Flag(e.outlines);
  if (e.font) w.U16(*e.font).U16(400);
  w.Rgba(0, 0, 0, 255);
  w.String(e.variable);
  if (e.text) w.String(*e.text);
  return w.Take();
}

struct Placed {
  std::uint16_t character = 0, depth = 0;
  bool up = false, over = false, down = false, hit = false;
  std::int32_t x = 0;  // twips
};

// A DefineButton2 body without actions.
inline Bytes Button2Body(std::uint16_t id, const std::vector<Placed>& records) {
  BitWriter w;
  w.U16(id).U8(0).U16(0);
  for (const Placed& r : records) {
    w.Ub(0, 4).Flag(r.hit).Flag(r.down).Flag(r.over).Flag(r.up);
    w.U16(r.character).U16(r.depth);
    WriteMatrix(w, {.tx = r.x});
    WriteCxform(w, {}, /*with_alpha=*/true);
  }
  w.U8(0);
  return w.Take();
}

}  // namespace quarrimo::test
