// SPDX-License-Identifier: GPL-3.0-or-later
// The shared small records (MATRIX, CXFORM, strings) and the shapes:
// DefineShape 1 to 4 with their styles and shape records, and
// DefineMorphShape 1 and 2, built field by field as the format lays them
// out and read back.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "bit_writer.h"
#include "swf/basic_records.h"
#include "swf/shape_records.h"
#include "swf_builder.h"
#include "vector_records_support.h"

namespace quarrimo {
namespace {

using test::BitWriter;
using test::Bytes;
using test::Concat;
using test::CxformFields;
using test::MatrixFields;
using test::ShapeRecordWriter;
using test::TagOf;

// Builds tag bodies byte by byte with bit writers, reads them back through the record readers, and
// compares the result with records written out by hand. Small helpers make matrices, colours and
// gradient fills; ShapeBody and MorphBody wrap these into whole bodies, and the tests hand those
// to ReadDefineShape or ReadDefineMorphShape under the matching tag code. Fields follow one
// another without names or separators, so one misjudged length shifts whatever comes after it, and
// the tests use that by checking later fields too. The failure tests catch the reported problem
// and compare its code and offsets, or run the reader over cut bodies. The tests share no mutable
// state and can run in any order.
Bytes MatrixBytes(const MatrixFields& m) {
  BitWriter w;
  test::WriteMatrix(w, m);
  return w.Take();
}

// ---------------------------------------------------------------------------
// The small records

TEST(BasicRecords, Matrices) {
  // The name goes only to SCOPED_TRACE, so a failure in the loop says which row it came from.
  struct Case {
    const char* name;
    MatrixFields fields;
    Matrix want;
  };
  constexpr std::int32_t kOne = Matrix::kOne;
  // Each pair is stored with one bit width for both of its values, so the last row mixes narrow
  // and wide ones. 70000 needs 18 signed bits, and -3 beside it must be sign-extended from the
  // same 18. Likewise -65536 and 65535 both just fit 17 bits.
  const Case cases[] = {
      {"translation only, of no bits", {}, Matrix{}},
      {"scale", {.scale = std::pair{2 * kOne, kOne / 2}, .tx = -20, .ty = 300},
       Matrix{.has_scale = true, .scale_x = 2 * kOne, .scale_y = kOne / 2, .translate_x = -20, .translate_y = 300}},
      {"rotation", {.rotate = std::pair{-kOne, kOne}, .tx = 1},
       Matrix{.has_rotate = true, .rotate_skew0 = -kOne, .rotate_skew1 = kOne, .translate_x = 1}},
      {"both", {.scale = std::pair{-3, 70000}, .rotate = std::pair{0, -1}, .tx = -65536, .ty = 65535},
       Matrix{.has_scale = true, .scale_x = -3, .scale_y = 70000, .has_rotate = true, .rotate_skew0 = 0,
              .rotate_skew1 = -1, .translate_x = -65536, .translate_y = 65535}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A byte field after it starts at the next whole byte.
    const Bytes bytes = Concat({MatrixBytes(c.fields), test::U8(0xA5)});
    // The marker byte 0xA5 guards the length read: a matrix read too short or too long would give
    // another value here, or leave bytes over in the check of what remains.
    BitReader bits{ByteView(bytes)};
    EXPECT_EQ(ReadMatrix(bits), c.want);
    EXPECT_EQ(bits.u8(), 0xA5);
    EXPECT_EQ(bits.remaining(), 0u);
  }
}

TEST(BasicRecords, ColourTransforms) {
  struct Case {
    const char* name;
    CxformFields fields;
    bool with_alpha;
    // What is expected of a part that is absent is the default of ColourTransform. The row that
    // multiplies without alpha gives a fourth factor of 0, yet expects mult_a at its default,
    // because without alpha that factor is not part of the record.
    ColourTransform want;
  };
  const Case cases[] = {
      {"nothing", {}, false, ColourTransform{}},
      {"multiplying", {.mult = std::array{128, -256, 255, 0}}, false,
       ColourTransform{.has_mult = true, .mult_r = 128, .mult_g = -256, .mult_b = 255}},
      {"adding, with alpha", {.add = std::array{-255, 0, 100, 50}}, true,
       ColourTransform{.has_add = true, .add_r = -255, .add_g = 0, .add_b = 100, .add_a = 50}},
      {"both, with alpha",
       {.mult = std::array{1, 2, 3, 4}, .add = std::array{-1, -2, -3, -4}},
       true,
       ColourTransform{.has_mult = true, .mult_r = 1, .mult_g = 2, .mult_b = 3, .mult_a = 4, .has_add = true,
                       .add_r = -1, .add_g = -2, .add_b = -3, .add_a = -4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    // The record itself does not say whether alpha is present; the caller has to know it from the
    // tag. Writer and reader therefore get the same with_alpha, and a mismatch would shift the
    // fields and the marker byte after them.
    test::WriteCxform(w, c.fields, c.with_alpha);
    w.U8(0x5A);
    const Bytes bytes = w.Take();
    BitReader bits{ByteView(bytes)};
    EXPECT_EQ(ReadColourTransform(bits, c.with_alpha), c.want);
    EXPECT_EQ(bits.u8(), 0x5A);
  }
  // The widest fields, 15 bits.
  BitWriter w;
  // A signed field of 15 bits runs from -16384 to 16383, so the two values are its exact ends. The
  // width is passed explicitly, and the zeros beside them are written just as wide.
  test::WriteCxform(w, {.add = std::array{-16384, 16383, 0, 0}}, false, 15);
  const Bytes widest = w.Take();
  BitReader bits{ByteView(widest)};
  const ColourTransform c = ReadColourTransform(bits, false);
  EXPECT_EQ(c.add_r, -16384);
  EXPECT_EQ(c.add_g, 16383);
}

TEST(BasicRecords, Strings) {
  // The length is given to std::string because the plain constructor would stop at the 0 inside
  // the literal. That inner 0 shows that a length-prefixed string is taken by its count of 3 and
  // does not end at a zero byte.
  const Bytes bytes =
      Concat({test::Text("name"), test::U8(0), test::U8(3), test::Text(std::string("a\0b", 3)), test::Text("tail")});
  BitReader bits{ByteView(bytes)};
  EXPECT_EQ(test::AsText(ReadString(bits)), "name");
  EXPECT_EQ(test::AsText(ReadLengthPrefixed(bits)), std::string("a\0b", 3));
  // No 0 byte before the end: truncated where the string began.
  const std::optional<Problem> p = test::ProblemOf([&] { ReadString(bits); });
  ASSERT_TRUE(p);
  EXPECT_EQ(p->code, ReadCode::kTagTruncated);
  // "name" and its 0 take 5 bytes, the prefix and its three bytes 4 more, so the last string
  // starts at 9. Four bytes are left, and at least a fifth would be needed for the closing 0.
  EXPECT_EQ(p->figures, (ProblemFigures{.offset = 9, .needed = 5, .available = 4}));
}

// ---------------------------------------------------------------------------
// Styles, written as the format lays them out

Bytes Colour3(std::uint8_t v) { return {v, static_cast<std::uint8_t>(v + 1), static_cast<std::uint8_t>(v + 2)}; }
// The fourth byte continues the run, so the four channels all differ and a swapped or skipped
// channel shows up. Colour4(40) is 40, 41, 42, 43.
Bytes Colour4(std::uint8_t v) { return Concat({Colour3(v), test::U8(static_cast<std::uint8_t>(v + 3))}); }
// The colour the reader should give for Colour3(v) or Colour4(v). Without an alpha byte in the
// record the colour counts as opaque, so alpha is 255 and not v + 3.
Colour ColourOf(std::uint8_t v, bool alpha) {
  return {v, static_cast<std::uint8_t>(v + 1), static_cast<std::uint8_t>(v + 2),
          alpha ? static_cast<std::uint8_t>(v + 3) : std::uint8_t{255}};
}

// A gradient fill: its matrix, its head byte, `records` records of ratio
// 10·i and colour i.
Bytes GradientFill(std::uint8_t type, std::uint8_t head_top, unsigned records, bool rgba,
                   std::optional<std::int16_t> focal = std::nullopt) {
  // The head byte packs three things: spread in the top two bits, interpolation in the next two,
  // the record count in the low four. A head_top of 0x50 with 2 records gives 0x52. So records
  // must be at most 15, and head_top must leave the low four bits clear, or the two would mix.
  Bytes out = Concat({test::U8(type), MatrixBytes({.scale = std::pair{100, 200}, .tx = 5, .ty = -5}),
                      test::U8(static_cast<std::uint8_t>(head_top | records))});
  for (unsigned i = 0; i < records; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    test::Append(out, Concat({test::U8(static_cast<std::uint8_t>(10 * i)), rgba ? Colour4(v) : Colour3(v)}));
  }
  // The focal point comes after the records and belongs to the focal gradient alone, so callers
  // pass it just with type 0x13. It is signed: -128 goes out as 0xFF80 and must come back as -128.
  if (focal) test::Append(out, test::U16(static_cast<std::uint16_t>(*focal)));
  return out;
}

// The bounds of ShapeBody's shapes take 7 bytes: 5 bits, then 4 × 12.
constexpr std::size_t kBoundsSize = 7;

// A DefineShape body: id 9, bounds, (DefineShape4's edge bounds and flags),
// the style arrays as given, the widths, then the records.
Bytes ShapeBody(std::uint8_t version, const Bytes& fills, const Bytes& lines, unsigned fill_bits, unsigned line_bits,
                const std::function<void(ShapeRecordWriter&)>& records) {
  // The order of the writes is the layout itself. The two 4-bit widths follow the style arrays and
  // tell how wide the style indices in the records are, so the record writer is given the same
  // fill_bits and line_bits; otherwise its indices would not match what the header announces.
  BitWriter w;
  w.U16(9);
  test::WriteRect(w, -100, 2000, 0, 1000);
  if (version == 4) {
    test::WriteRect(w, -90, 1990, 10, 990);
    w.U8(0x05);  // non-zero winding, scaling strokes
  }
  w.Raw(fills).Raw(lines).Ub(fill_bits, 4).Ub(line_bits, 4);
  ShapeRecordWriter r(w, fill_bits, line_bits);
  // The callback must finish with End(), since nothing here adds the closing record. It writes
  // through r into w, which is why the bytes are taken only afterwards.
  records(r);
  return w.Take();
}

// The tag code for a shape version, which must be 1 to 4: version 4 gives codes[3], 83. The reader
// learns the version from this code, as the body does not hold it.
std::uint16_t ShapeCode(std::uint8_t version) {
  const std::uint16_t codes[] = {2, 22, 32, 83};
  return codes[version - 1];
}

// One fill style in a shape with no lines and no records but the end.
Bytes OneFill(std::uint8_t version, const Bytes& fill) {
  // The leading 1 is the fill count and the 0 the line count. A fill that is read too long or too
  // short makes the reader take the line count and the widths from the wrong place.
  return ShapeBody(version, Concat({test::U8(1), fill}), test::U8(0), 1, 0, [](ShapeRecordWriter& r) { r.End(); });
}

TEST(ShapeRecords, FillStyles) {
  struct Case {
    const char* name;
    std::uint8_t version;
    Bytes fill;
    FillType type;
    // An empty optional stands for a reserved value, which the reader is expected to report as
    // unknown while still reading the rest of the gradient. The defaults let the solid rows stop
    // after the type.
    std::optional<SpreadMode> spread = SpreadMode::kPad;
    std::optional<InterpolationMode> interpolation = InterpolationMode::kNormalRgb;
    unsigned records = 0;
    std::int16_t focal = 0;
  };
  // The head bytes cover the four spread values: 0x00 pad, 0x50 reflect, 0x80 repeat, and 0xC0 the
  // reserved one. For interpolation 0x50 also sets linear RGB and 0x20 the reserved value. Record
  // counts run from 0 to 15, and a count or fill type beyond what the version defines is still
  // read in full.
  const Case cases[] = {
      {"solid RGB in DefineShape", 1, Concat({test::U8(0), Colour3(40)}), FillType::kSolid},
      {"solid RGBA in DefineShape3", 3, Concat({test::U8(0), Colour4(40)}), FillType::kSolid},
      {"linear, reflected, in linear RGB, RGB stops", 2, GradientFill(0x10, 0x50, 2, false),
       FillType::kLinearGradient, SpreadMode::kReflect, InterpolationMode::kLinearRgb, 2},
      {"radial without a record, the reserved spread", 4, GradientFill(0x12, 0xC0, 0, true),
       FillType::kRadialGradient, std::nullopt, InterpolationMode::kNormalRgb, 0},
      {"focal with 15 records, repeated", 4, GradientFill(0x13, 0x80, 15, true, -128),
       FillType::kFocalRadialGradient, SpreadMode::kRepeat, InterpolationMode::kNormalRgb, 15, -128},
      {"the reserved interpolation", 3, GradientFill(0x10, 0x20, 8, true), FillType::kLinearGradient,
       SpreadMode::kPad, std::nullopt, 8},
      {"more records than DefineShape allows, kept", 1, GradientFill(0x10, 0x00, 9, false),
       FillType::kLinearGradient, SpreadMode::kPad, InterpolationMode::kNormalRgb, 9},
      {"focal in DefineShape2", 2, GradientFill(0x13, 0x00, 1, false, 256), FillType::kFocalRadialGradient,
       SpreadMode::kPad, InterpolationMode::kNormalRgb, 1, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes body = OneFill(c.version, c.fill);
    const DefineShapeRecord r = ReadDefineShape(TagOf(ShapeCode(c.version), body));
    // These are assertions and not expectations, because the next lines index into the vectors and
    // would read out of bounds if they were empty.
    ASSERT_EQ(r.shape.styles.size(), 1u);
    ASSERT_EQ(r.shape.styles[0].fills.size(), 1u);
    const FillStyle& f = r.shape.styles[0].fills[0];
    EXPECT_EQ(f.type, c.type);
    // Colours have an alpha byte from version 3 on. OneFill was given bytes made to this rule, so
    // the expected alpha is v + 3 there and 255 below it.
    const bool rgba = c.version >= 3;
    if (c.type == FillType::kSolid) {
      EXPECT_EQ(f.colour, ColourOf(40, rgba));
      // A solid fill has neither matrix nor gradient, so there is nothing further to compare.
      continue;
    }
    EXPECT_EQ(f.matrix, (Matrix{.has_scale = true, .scale_x = 100, .scale_y = 200, .translate_x = 5,
                                .translate_y = -5}));
    EXPECT_EQ(f.gradient.spread, c.spread);
    EXPECT_EQ(f.gradient.interpolation, c.interpolation);
    ASSERT_EQ(f.gradient.records.size(), c.records);
    for (unsigned i = 0; i < c.records; ++i) {
      EXPECT_EQ(f.gradient.records[i].ratio, 10 * i);
      EXPECT_EQ(f.gradient.records[i].colour, ColourOf(static_cast<std::uint8_t>(i), rgba));
    }
    EXPECT_EQ(f.gradient.focal_point, c.focal);
  }

  // The four bitmap fills: an id and a matrix.
  for (const std::uint8_t type : {std::uint8_t{0x40}, std::uint8_t{0x41}, std::uint8_t{0x42}, std::uint8_t{0x43}}) {
    SCOPED_TRACE(type);
    // 65535 is the largest id and shows that it is read as unsigned. The scale 20 << 16 is 1310720
    // and needs 22 signed bits, so the matrix has wide fields as well.
    const Bytes fill =
        Concat({test::U8(type), test::U16(65535), MatrixBytes({.scale = std::pair{20 << 16, 20 << 16}})});
    const Bytes body = OneFill(2, fill);
    const DefineShapeRecord r = ReadDefineShape(TagOf(22, body));
    const FillStyle& f = r.shape.styles[0].fills[0];
    EXPECT_TRUE(IsBitmap(f.type));
    EXPECT_EQ(static_cast<std::uint8_t>(f.type), type);
    EXPECT_EQ(f.bitmap_id, 65535);
    EXPECT_EQ(f.matrix.scale_x, 20 << 16);
  }

  // A type the format has no layout for stops the reading where it stands.
  const Bytes unknown = OneFill(3, Concat({test::U8(0x11), Colour4(1)}));
  const std::optional<Problem> p = test::ProblemOf([&] { ReadDefineShape(TagOf(32, unknown)); });
  ASSERT_TRUE(p);
  EXPECT_EQ(p->code, ReadCode::kRecordUnknown);
  // Two bytes of id, the bounds and one byte of fill count put the type at offset 10. The problem
  // must point at the type byte itself and not at the byte after it.
  const std::size_t type_at = 2 + kBoundsSize + 1;
  EXPECT_EQ(p->figures, (ProblemFigures{.offset = type_at, .kind = 0x11}));
}

TEST(ShapeRecords, StyleCounts) {
  struct Case {
    const char* name;
    std::uint8_t version;
    // The count bytes exactly as they stand in the body, apart from the real numbers in fills and
    // lines, so that both the short and the extended form can be written.
    Bytes fill_count, line_count;
    std::size_t fills, lines;
  };
  // If the 255 of the first row were taken as the announcement of a longer count, the next two
  // bytes, the type 0 and the red 1, would be read as the count 256. An extended count of 0 is
  // also valid: it means no styles, and the line count follows directly.
  const Case cases[] = {
      // 255 in DefineShape is a count of its own; from DefineShape2 on it
      // announces a 16-bit count. Line counts have it in every version.
      {"255 fills in DefineShape", 1, test::U8(255), test::U8(0), 255, 0},
      {"an extended fill count", 2, Concat({test::U8(255), test::U16(300)}), test::U8(0), 300, 0},
      {"an extended fill count of 0", 3, Concat({test::U8(255), test::U16(0)}), test::U8(1), 0, 1},
      {"an extended line count in DefineShape", 1, test::U8(0), Concat({test::U8(255), test::U16(256)}), 0, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool rgba = c.version >= 3;
    Bytes fills = c.fill_count, lines = c.line_count;
    const Bytes solid = Concat({test::U8(0), rgba ? Colour4(1) : Colour3(1)});
    const Bytes line = Concat({test::U16(20), rgba ? Colour4(2) : Colour3(2)});
    for (std::size_t i = 0; i < c.fills; ++i) test::Append(fills, solid);
    for (std::size_t i = 0; i < c.lines; ++i) test::Append(lines, line);
    const Bytes body = ShapeBody(c.version, fills, lines, 0, 0, [](ShapeRecordWriter& r) { r.End(); });
    const DefineShapeRecord r = ReadDefineShape(TagOf(ShapeCode(c.version), body));
    EXPECT_EQ(r.shape.styles[0].fills.size(), c.fills);
    EXPECT_EQ(r.shape.styles[0].lines.size(), c.lines);
    // The end record is the only one written, so a single record shows that the reader came out of
    // the arrays at the right place.
    EXPECT_EQ(r.shape.records.size(), 1u);
  }
}

TEST(ShapeRecords, LineStyles) {
  // LINESTYLE: a width and the version's colour.
  const Bytes v1 = ShapeBody(1, test::U8(0), Concat({test::U8(1), test::U16(40), Colour3(7)}), 0, 1,
                             [](ShapeRecordWriter& r) { r.End(); });
  // The line style is copied out, since the record returned by the call is gone at the end of the
  // statement. at(0) throws on an empty list where an index would not be checked.
  const LineStyle a = ReadDefineShape(TagOf(2, v1)).shape.styles[0].lines.at(0);
  EXPECT_EQ(a.width, 40);
  EXPECT_EQ(a.colour, ColourOf(7, false));
  EXPECT_FALSE(a.fill);

  // LINESTYLE2: caps, join, flags; a miter limit with a miter join; a fill
  // style in place of the colour.
  struct Case {
    const char* name;
    std::uint8_t a, b;  // the two flag bytes
    Bytes rest;         // miter limit, colour or fill
    StrokeStyle want;
    bool filled;
  };
  // The first flag byte holds the start cap in its top two bits, the join in the next two, then
  // the fill flag 0x08, the two scaling flags and pixel hinting. The second holds no_close in 0x04
  // and the end cap in its low two bits. So 0x57 is cap 1, join 1 and the three lowest flags. Only
  // join 2 brings a miter limit; the reserved join 3 in 0xF0 is followed directly by the colour.
  const Case cases[] = {
      {"round, round, round; a colour", 0x00, 0x00, Colour4(9), StrokeStyle{}, false},
      {"no caps, bevel join, no scaling, pixel hinted, not closed", 0x57, 0x05, Colour4(9),
       StrokeStyle{.start_cap = CapStyle::kNone, .join = JoinStyle::kBevel, .end_cap = CapStyle::kNone,
                   .no_h_scale = true, .no_v_scale = true, .pixel_hinting = true, .no_close = true},
       false},
      {"square caps, miter join with its limit", 0xA0, 0x02, Concat({test::U16(0x0380), Colour4(9)}),
       StrokeStyle{.start_cap = CapStyle::kSquare, .join = JoinStyle::kMiter, .end_cap = CapStyle::kSquare,
                   .miter_limit = 0x0380},
       false},
      {"the reserved cap and join", 0xF0, 0x03, Colour4(9),
       StrokeStyle{.start_cap = std::nullopt, .join = std::nullopt, .end_cap = std::nullopt}, false},
      {"painted with a gradient", 0x08, 0x00, GradientFill(0x10, 0x00, 3, true), StrokeStyle{}, true},
      // The matrix ends inside a byte; the widths start at the next one.
      {"painted with a bitmap", 0x08, 0x00, Concat({test::U8(0x40), test::U16(2), MatrixBytes({.tx = 1})}),
       StrokeStyle{}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes lines = Concat({test::U8(1), test::U16(60), test::U8(c.a), test::U8(c.b), c.rest});
    const Bytes body =
        ShapeBody(4, test::U8(0), lines, 0, 1, [](ShapeRecordWriter& r) { r.StyleChange({.line = 1}).End(); });
    const DefineShapeRecord shape = ReadDefineShape(TagOf(83, body));
    // The width and the records come after the line style, so they match only if the style was
    // read to its exact length, with its optional miter limit and its fill or colour.
    EXPECT_EQ(shape.shape.styles[0].line_bits, 1);
    EXPECT_EQ(shape.shape.records, (std::vector<ShapeRecord>{StyleChange{.line_style = 1}, EndOfShape{}}));
    const LineStyle& l = shape.shape.styles[0].lines.at(0);
    EXPECT_EQ(l.width, 60);
    EXPECT_EQ(l.stroke.start_cap, c.want.start_cap);
    EXPECT_EQ(l.stroke.join, c.want.join);
    EXPECT_EQ(l.stroke.end_cap, c.want.end_cap);
    EXPECT_EQ(l.stroke.miter_limit, c.want.miter_limit);
    EXPECT_EQ(l.stroke.no_h_scale, c.want.no_h_scale);
    EXPECT_EQ(l.stroke.no_v_scale, c.want.no_v_scale);
    EXPECT_EQ(l.stroke.pixel_hinting, c.want.pixel_hinting);
    EXPECT_EQ(l.stroke.no_close, c.want.no_close);
    // This has to stop the test on a mismatch, because the branches below dereference the fill
    // when one is expected.
    ASSERT_EQ(l.fill.has_value(), c.filled);
    if (c.filled && IsBitmap(l.fill->type)) {
      EXPECT_EQ(l.fill->bitmap_id, 2);
      EXPECT_EQ(l.fill->matrix.translate_x, 1);
    } else if (c.filled) {
      EXPECT_EQ(l.fill->type, FillType::kLinearGradient);
      EXPECT_EQ(l.fill->gradient.records.size(), 3u);
    } else {
      EXPECT_EQ(l.colour, ColourOf(9, true));
    }
  }
}

// Two fills (two bits), one line; a move with styles, the three kinds of
// straight edge, a curve, new styles (five fills: three bits) whose own
// record's indices are still two bits wide, and an index of the new width.
Bytes ShapeWithNewStyles(std::uint8_t version) {
  const bool rgba = version >= 3;
  const Bytes solid = Concat({test::U8(0), rgba ? Colour4(3) : Colour3(3)});
  // The second style set has five fills so that an index of 5, binary 101, no longer fits the two
  // bits of the first set. A reader that kept the old width would lose its place in the record
  // after.
  Bytes five_fills = test::U8(5);
  for (int i = 0; i < 5; ++i) test::Append(five_fills, solid);
  const Bytes new_styles = Concat({five_fills, test::U8(0)});
  return ShapeBody(version, Concat({test::U8(2), solid, solid}),
                   Concat({test::U8(1), test::U16(20), rgba ? Colour4(4) : Colour3(4)}), 2, 1,
                   [&](ShapeRecordWriter& r) {
                     // A record that brings new styles still has its own indices in the old
                     // widths, so fill1 = 2 takes two bits; the new widths hold from the next
                     // record on. There fill0 = 5 takes three bits and line = 0 takes none, as the
                     // new line width is 0.
                     r.StyleChange({.move_to = std::pair{100, -200}, .fill0 = 1, .line = 1})
                         .Line(50, 0)
                         .Line(0, -30)
                         .Line(-50, 30)
                         .Curve(10, -10, 20, 5)
                         .StyleChange({.fill1 = 2, .new_styles = new_styles, .new_fill_bits = 3, .new_line_bits = 0})
                         .StyleChange({.fill0 = 5, .line = 0})
                         .Line(-8191, 8191)
                         .End();
                   });
}

TEST(ShapeRecords, RecordsWithNewStyles) {
  // DefineShape reads new styles too, as players do.
  for (const int v : {1, 2, 3}) {
    const auto version = static_cast<std::uint8_t>(v);
    SCOPED_TRACE(version);
    const Bytes body = ShapeWithNewStyles(version);
    const DefineShapeRecord r = ReadDefineShape(TagOf(ShapeCode(version), body));
    EXPECT_EQ(r.id, 9);
    EXPECT_EQ(r.version, version);
    EXPECT_EQ(r.bounds, (TwipsRect{-100, 2000, 0, 1000}));
    EXPECT_FALSE(r.edge_bounds);
    // Fields left out of a StyleChange mean that the record does not touch them, which differs
    // from an index of 0. The line_style of 0 is therefore expected although it took no bits: the
    // record says that the line changes, and an index of no bits is 0.
    const std::vector<ShapeRecord> want = {
        StyleChange{.move_to = Point{100, -200}, .fill_style0 = 1, .line_style = 1},
        StraightEdge{{50, 0}},
        StraightEdge{{0, -30}},
        StraightEdge{{-50, 30}},
        CurvedEdge{{10, -10}, {20, 5}},
        StyleChange{.fill_style1 = 2, .new_styles = 1},
        StyleChange{.fill_style0 = 5, .line_style = 0},
        StraightEdge{{-8191, 8191}},
        EndOfShape{},
    };
    EXPECT_EQ(r.shape.records, want);
    // The new styles are added as a second set and do not replace the first, so each set keeps its
    // own fills, lines and widths: two bits for the first, three for the second.
    ASSERT_EQ(r.shape.styles.size(), 2u);
    EXPECT_EQ(r.shape.styles[0].fills.size(), 2u);
    EXPECT_EQ(r.shape.styles[0].lines.size(), 1u);
    EXPECT_EQ(r.shape.styles[0].fill_bits, 2);
    EXPECT_EQ(r.shape.styles[1].fills.size(), 5u);
    EXPECT_EQ(r.shape.styles[1].lines.size(), 0u);
    EXPECT_EQ(r.shape.styles[1].fill_bits, 3);
    EXPECT_EQ(r.shape.styles[1].line_bits, 0);
  }
}

TEST(ShapeRecords, DefineShape4) {
  // The edge bounds differ from the bounds in all four sides, so the two rectangles cannot be
  // mistaken for each other. Both scaling flags are checked because they are separate bits and
  // only one of them is set.
  const Bytes body = ShapeBody(4, test::U8(0), test::U8(0), 0, 0, [](ShapeRecordWriter& r) { r.End(); });
  const DefineShapeRecord r = ReadDefineShape(TagOf(83, body));
  EXPECT_EQ(r.version, 4);
  EXPECT_EQ(r.bounds, (TwipsRect{-100, 2000, 0, 1000}));
  EXPECT_EQ(r.edge_bounds, (TwipsRect{-90, 1990, 10, 990}));
  EXPECT_TRUE(r.non_zero_winding);
  EXPECT_FALSE(r.non_scaling_strokes);
  EXPECT_TRUE(r.scaling_strokes);
}

TEST(ShapeRecords, CutBodiesAreTruncated) {
  const auto read = [](const Tag& tag) { ReadDefineShape(tag); };
  test::ExpectEveryCutTruncated(22, ShapeWithNewStyles(2), read);
  // One body with as many optional parts as possible: a focal gradient for the fill, and a line
  // whose flag byte 0x28 sets both the miter join and the fill flag, so that a miter limit and a
  // whole bitmap fill follow.
  const Bytes stroked = ShapeBody(
      4, Concat({test::U8(1), GradientFill(0x13, 0x00, 4, true, 10)}),
      Concat({test::U8(1), test::U16(60), test::U8(0x28), test::U8(0), test::U16(0x0100),
              Concat({test::U8(0x41), test::U16(3), MatrixBytes({.rotate = std::pair{1, 2}})})}),
      1, 1, [](ShapeRecordWriter& r) { r.StyleChange({.move_to = std::pair{1, 1}, .fill1 = 1, .line = 1}).End(); });
  test::ExpectEveryCutTruncated(83, stroked, read);

  // A cut inside a gradient's records says where the record broke off.
  const Bytes gradient = OneFill(3, GradientFill(0x10, 0x00, 4, true));
  // Id, bounds, fill count, fill type, matrix and head byte come before the records. The matrix is
  // measured by building it again, so these fields must stay the same as those in GradientFill.
  const std::size_t records_at = 2 + kBoundsSize + 1 + 1 +
                                 MatrixBytes({.scale = std::pair{100, 200}, .tx = 5, .ty = -5}).size() + 1;
  // A record is a ratio and four colour bytes, 5 in all. Two whole records and 3 bytes of the
  // third leave its ratio and two bytes of its colour, so the problem is reported at the colour,
  // one byte into the record, with 4 needed and 2 available.
  const std::size_t cut = records_at + 2 * 5 + 3;  // in the colour of the third record
  const Bytes short_body(gradient.begin(), gradient.begin() + static_cast<std::ptrdiff_t>(cut));
  const std::optional<Problem> p = test::ProblemOf([&] { ReadDefineShape(TagOf(32, short_body)); });
  ASSERT_TRUE(p);
  EXPECT_EQ(p->figures, (ProblemFigures{.offset = records_at + 2 * 5 + 1, .needed = 4, .available = 2}));
}

// ---------------------------------------------------------------------------
// Morph shapes

// A DefineMorphShape body with the given styles; start edges that move and
// draw two edges, end edges that do the same elsewhere.
Bytes MorphBody(std::uint8_t version, const Bytes& fills, const Bytes& lines) {
  // Styles and start edges are built apart from the rest because their common size has to be
  // written before them.
  BitWriter styles_and_start;
  styles_and_start.Raw(fills).Raw(lines).Ub(1, 4).Ub(1, 4);
  ShapeRecordWriter(styles_and_start, 1, 1)
      .StyleChange({.move_to = std::pair{10, 10}, .fill0 = 1, .line = 1})
      .Line(100, 0)
      .Curve(0, 50, -50, 50)
      .End();
  BitWriter end;
  // The end edges have no styles of their own, so both index widths are 0 and their first record
  // only moves.
  end.Ub(0, 4).Ub(0, 4);
  ShapeRecordWriter(end, 0, 0).MoveTo(20, 20).Line(200, 0).Curve(0, 100, -100, 100).End();
  const Bytes start = styles_and_start.Take();

  BitWriter w;
  w.U16(4);
  test::WriteRect(w, 0, 200, 0, 100);
  test::WriteRect(w, 0, 400, 0, 200);
  if (version == 2) {
    test::WriteRect(w, 5, 195, 5, 95);
    test::WriteRect(w, 5, 395, 5, 195);
    w.U8(0x02);  // non-scaling strokes
  }
  // The size written here lets a reader find the end edges: counted from just after this field, it
  // spans the styles and the start edges together.
  w.U32(static_cast<std::uint32_t>(start.size())).Raw(start).Raw(end.Take());
  return w.Take();
}

// The start colour followed by the end colour, 100 higher, so the two cannot be confused:
// MorphColours(50) gives 50 to 53, then 150 to 153. With v above 152 the last bytes would wrap
// around.
Bytes MorphColours(std::uint8_t v) { return Concat({Colour4(v), Colour4(static_cast<std::uint8_t>(v + 100))}); }

TEST(ShapeRecords, MorphShapes) {
  // Solid, a linear gradient with per-end ratios and colours, a focal one
  // with two focal points, a clipped bitmap with two matrices.
  const Bytes matrices = Concat({MatrixBytes({.tx = 1}), MatrixBytes({.tx = 2})});
  // Each record holds the start ratio and colour, then the end ratio and colour, 10 bytes in all.
  // The four ratios differ, so a reader that took both starts before both ends would be noticed.
  const Bytes gradient_records = Concat({test::U8(0), Colour4(1), test::U8(10), Colour4(2), test::U8(255), Colour4(3),
                                         test::U8(245), Colour4(4)});
  // The head byte 0x42 means reflect with two records. The focal fill has a head of 0, so its two
  // focal points follow at once: 0xFF80 is -128 at the start and 0x0080 is 128 at the end.
  const Bytes fills = Concat({test::U8(4), test::U8(0x00), MorphColours(50),
                              test::U8(0x10), matrices, test::U8(0x42), gradient_records,
                              test::U8(0x13), matrices, test::U8(0x00), test::U16(0xFF80), test::U16(0x0080),
                              test::U8(0x41), test::U16(12), matrices});
  const Bytes lines = Concat({test::U8(1), test::U16(20), test::U16(40), MorphColours(60)});
  const Bytes body = MorphBody(1, fills, lines);
  const DefineMorphShapeRecord r = ReadDefineMorphShape(TagOf(46, body));
  EXPECT_EQ(r.id, 4);
  EXPECT_EQ(r.version, 1);
  EXPECT_EQ(r.start_bounds, (TwipsRect{0, 200, 0, 100}));
  EXPECT_EQ(r.end_bounds, (TwipsRect{0, 400, 0, 200}));
  EXPECT_FALSE(r.start_edge_bounds);
  ASSERT_EQ(r.fills.size(), 4u);
  EXPECT_EQ(r.fills[0].type, FillType::kSolid);
  EXPECT_EQ(r.fills[0].start_colour, ColourOf(50, true));
  EXPECT_EQ(r.fills[0].end_colour, ColourOf(150, true));
  const MorphFillStyle& linear = r.fills[1];
  EXPECT_EQ(linear.start_matrix.translate_x, 1);
  EXPECT_EQ(linear.end_matrix.translate_x, 2);
  EXPECT_EQ(linear.gradient.spread, SpreadMode::kReflect);
  ASSERT_EQ(linear.gradient.records.size(), 2u);
  EXPECT_EQ(linear.gradient.records[0].start_ratio, 0);
  EXPECT_EQ(linear.gradient.records[0].start_colour, ColourOf(1, true));
  EXPECT_EQ(linear.gradient.records[0].end_ratio, 10);
  EXPECT_EQ(linear.gradient.records[0].end_colour, ColourOf(2, true));
  EXPECT_EQ(linear.gradient.records[1].end_ratio, 245);
  EXPECT_EQ(r.fills[2].type, FillType::kFocalRadialGradient);
  EXPECT_TRUE(r.fills[2].gradient.records.empty());
  EXPECT_EQ(r.fills[2].gradient.start_focal_point, -128);
  EXPECT_EQ(r.fills[2].gradient.end_focal_point, 128);
  EXPECT_EQ(r.fills[3].bitmap_id, 12);
  EXPECT_EQ(r.fills[3].end_matrix.translate_x, 2);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0].start_width, 20);
  EXPECT_EQ(r.lines[0].end_width, 40);
  EXPECT_EQ(r.lines[0].start_colour, ColourOf(60, true));
  EXPECT_EQ(r.lines[0].end_colour, ColourOf(160, true));

  // Start and end hold the same kinds of records in the same order with different values, but only
  // the start has style indices, so the end's StyleChange expects nothing beyond its move.
  const std::vector<ShapeRecord> start = {
      StyleChange{.move_to = Point{10, 10}, .fill_style0 = 1, .line_style = 1}, StraightEdge{{100, 0}},
      CurvedEdge{{0, 50}, {-50, 50}}, EndOfShape{}};
  const std::vector<ShapeRecord> end = {StyleChange{.move_to = Point{20, 20}}, StraightEdge{{200, 0}},
                                        CurvedEdge{{0, 100}, {-100, 100}}, EndOfShape{}};
  EXPECT_EQ(r.start_edges.records, start);
  EXPECT_EQ(r.end_edges.records, end);
  test::ExpectEveryCutTruncated(46, body, [](const Tag& t) { ReadDefineMorphShape(t); });
}

TEST(ShapeRecords, MorphShape2) {
  // MORPHLINESTYLE2: widths, the flag bytes, a miter limit, then a fill
  // style rather than colours; another with colours.
  const Bytes lines = Concat({test::U8(2), test::U16(20), test::U16(30), test::U8(0x68), test::U8(0x01),
                              test::U16(0x0200), test::U8(0x00), MorphColours(5),
                              test::U16(1), test::U16(2), test::U8(0x40), test::U8(0x04), MorphColours(7)});
  // There are no fills here, yet the start edges from MorphBody still name fill 1. The reading is
  // expected to succeed, so an index is not matched against the number of styles at this stage.
  const Bytes body = MorphBody(2, Concat({test::U8(0)}), lines);
  const DefineMorphShapeRecord r = ReadDefineMorphShape(TagOf(84, body));
  EXPECT_EQ(r.version, 2);
  EXPECT_EQ(r.start_edge_bounds, (TwipsRect{5, 195, 5, 95}));
  EXPECT_EQ(r.end_edge_bounds, (TwipsRect{5, 395, 5, 195}));
  EXPECT_TRUE(r.non_scaling_strokes);
  EXPECT_FALSE(r.scaling_strokes);
  ASSERT_EQ(r.lines.size(), 2u);
  const MorphLineStyle& filled = r.lines[0];
  EXPECT_EQ(filled.stroke.start_cap, CapStyle::kNone);
  EXPECT_EQ(filled.stroke.join, JoinStyle::kMiter);
  EXPECT_EQ(filled.stroke.miter_limit, 0x0200);
  EXPECT_EQ(filled.stroke.end_cap, CapStyle::kNone);
  // The fill must be present before it is dereferenced. Its colours sit inside the fill style,
  // whereas the second line has them in its own start_colour and end_colour.
  ASSERT_TRUE(filled.fill);
  EXPECT_EQ(filled.fill->start_colour, ColourOf(5, true));
  EXPECT_EQ(filled.fill->end_colour, ColourOf(105, true));
  const MorphLineStyle& plain = r.lines[1];
  EXPECT_FALSE(plain.fill);
  EXPECT_EQ(plain.stroke.start_cap, CapStyle::kNone);
  EXPECT_EQ(plain.stroke.join, JoinStyle::kRound);
  EXPECT_TRUE(plain.stroke.no_close);
  EXPECT_EQ(plain.start_colour, ColourOf(7, true));
  EXPECT_EQ(r.end_edges.records.size(), 4u);
  test::ExpectEveryCutTruncated(84, body, [](const Tag& t) { ReadDefineMorphShape(t); });
}

}  // namespace
}  // namespace quarrimo
