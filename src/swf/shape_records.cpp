// SPDX-License-Identifier: GPL-3.0-or-later
#include "swf/shape_records.h"

#include <array>
#include <utility>

#include "swf/enum_from.h"

namespace quarrimo {
namespace {

// Decodes shape and morph shape tags into style sets and lists of edge and style-change records.
// ReadDefineShape reads the bounds and a first style set, then ReadShapeRecords walks the records
// to the end marker; ReadDefineMorphShape reads styles in start and end pairs, then two shapes
// through ReadShape. The helpers all advance one shared BitReader, so each must consume exactly
// its own structure or everything after it is misread. The version comes from the tag code and
// selects the layout: colours gain alpha at 3 and lines gain stroke styles at 4, or at 2 for
// morphs.
std::uint8_t ShapeVersionOf(std::uint16_t code) {
  switch (code) {
    case Code(TagCode::kDefineShape2): return 2;
    case Code(TagCode::kDefineShape3): return 3;
    case Code(TagCode::kDefineShape4): return 4;
    default: return 1;
  }
}

// The fill type byte, as an enumerator or the end of the reading.
FillType ReadFillType(BitReader& bits) {
  // Taken before the read, so that the problem points at the type byte and not past it.
  const std::size_t at = bits.BytesUsed();
  const std::uint8_t value = bits.u8();
  const std::optional<FillType> type = FillTypeFrom(value);
  if (!type) throw ProblemError(ReadCode::kRecordUnknown, {.offset = at, .kind = value});
  return *type;
}

// A gradient's first byte: spread, interpolation, then the count of records.
template <typename G>
unsigned ReadGradientHead(BitReader& bits, G& g) {
  // For example, 0x52 gives spread value 1, interpolation value 1 and 2 records; the count cannot
  // exceed 15.
  const std::uint8_t head = bits.u8();
  g.spread = SpreadModeFrom(static_cast<std::uint8_t>(head >> 6));
  g.interpolation = InterpolationModeFrom(static_cast<std::uint8_t>((head >> 4) & 3));
  return head & 0x0F;
}

// RGB takes 3 bytes and RGBA 4, so a wrong version would shift every later field by a byte per
// colour.
Colour ReadColour(BitReader& bits, std::uint8_t version) { return version >= 3 ? ReadRgba(bits) : ReadRgb(bits); }

FillStyle ReadFillStyle(BitReader& bits, std::uint8_t version) {
  FillStyle f;
  f.type = ReadFillType(bits);
  if (f.type == FillType::kSolid) {
    f.colour = ReadColour(bits, version);
  } else if (IsGradient(f.type)) {
    f.matrix = ReadMatrix(bits);
    const unsigned count = ReadGradientHead(bits, f.gradient);
    for (unsigned i = 0; i < count; ++i) {
      GradientRecord r;
      r.ratio = bits.u8();
      r.colour = ReadColour(bits, version);
      f.gradient.records.push_back(r);
    }
    // Follows the last gradient record, and only this type has it.
    if (f.type == FillType::kFocalRadialGradient) f.gradient.focal_point = bits.s16le();
  } else {
    // What is left here is a bitmap type, since ReadFillType lets only listed types through. The
    // id precedes the matrix.
    f.bitmap_id = bits.u16le();
    f.matrix = ReadMatrix(bits);
  }
  return f;
}

// LINESTYLE2's two flag bytes and the miter limit; says whether a fill
// style follows in place of a colour.
bool ReadStrokeStyle(BitReader& bits, StrokeStyle& s) {
  const std::uint8_t a = bits.u8();
  const std::uint8_t b = bits.u8();
  s.start_cap = CapStyleFrom(static_cast<std::uint8_t>(a >> 6));
  s.join = JoinStyleFrom(static_cast<std::uint8_t>((a >> 4) & 3));
  s.no_h_scale = (a & 0x04) != 0;
  s.no_v_scale = (a & 0x02) != 0;
  s.pixel_hinting = (a & 0x01) != 0;
  s.no_close = (b & 0x04) != 0;
  s.end_cap = CapStyleFrom(b & 3);
  // Stored only for a miter join; reading it for another join would swallow the first 2 bytes of
  // the colour or fill.
  if (s.join == JoinStyle::kMiter) s.miter_limit = bits.u16le();
  return (a & 0x08) != 0;
}

LineStyle ReadLineStyle(BitReader& bits, std::uint8_t version) {
  LineStyle l;
  l.width = bits.u16le();
  if (version < 4) {
    l.colour = ReadColour(bits, version);
  } else if (ReadStrokeStyle(bits, l.stroke)) {
    l.fill = ReadFillStyle(bits, version);
  } else {
    l.colour = ReadRgba(bits);
  }
  return l;
}

// A count byte; 255 means a 16-bit count follows, where `extended` allows.
unsigned ReadStyleCount(BitReader& bits, bool extended) {
  const unsigned count = bits.u8();
  // Where extended, the bytes FF 2C 01 give 300; where not, 255 is the count itself.
  return count == 0xFF && extended ? bits.u16le() : count;
}

// FILLSTYLEARRAY, LINESTYLEARRAY, then NumFillBits and NumLineBits.
ShapeStyles ReadShapeStyles(BitReader& bits, std::uint8_t version) {
  ShapeStyles s;
  // Version 1 has no extended fill count, whereas the line count below can be extended in every
  // version.
  const unsigned fills = ReadStyleCount(bits, version >= 2);
  for (unsigned i = 0; i < fills; ++i) s.fills.push_back(ReadFillStyle(bits, version));
  const unsigned lines = ReadStyleCount(bits, true);
  for (unsigned i = 0; i < lines; ++i) s.lines.push_back(ReadLineStyle(bits, version));
  s.fill_bits = static_cast<std::uint8_t>(bits.ub(4));
  s.line_bits = static_cast<std::uint8_t>(bits.ub(4));
  return s;
}

// Shape records from where the bits stand to the end record. The last of
// `shape.styles` gives the widths of the first indices; each new set of
// styles joins them.
void ReadShapeRecords(BitReader& bits, std::uint8_t version, Shape& shape) {
  // `styles` must not be empty here; both callers add a set first. The widths are copied because
  // the push_back below may move the sets.
  std::uint8_t fill_bits = shape.styles.back().fill_bits;
  std::uint8_t line_bits = shape.styles.back().line_bits;
  for (;;) {
    if (bits.flag()) {  // an edge
      const bool straight = bits.flag();
      // The field holds the width less 2: 0 means 2 bits, 15 means 17.
      const unsigned n = bits.ub(4) + 2;
      if (straight) {
        StraightEdge e;
        if (bits.flag()) {  // general
          e.delta.x = bits.sb(n);
          e.delta.y = bits.sb(n);
        } else if (bits.flag()) {  // vertical
          e.delta.y = bits.sb(n);
        } else {
          e.delta.x = bits.sb(n);
        }
        shape.records.emplace_back(e);
      } else {
        CurvedEdge e;
        // The deltas are kept as read; no running position is tracked here.
        e.control.x = bits.sb(n);
        e.control.y = bits.sb(n);
        e.anchor.x = bits.sb(n);
        e.anchor.y = bits.sb(n);
        shape.records.emplace_back(e);
      }
      continue;
    }
    const unsigned flags = bits.ub(5);
    // No flag set is the end marker, so a style change has at least one.
    if (flags == 0) {
      shape.records.emplace_back(EndOfShape{});
      // The end marker can stop in the middle of a byte; this drops the padding so that whatever
      // follows starts on a whole byte.
      bits.Align();
      return;
    }
    StyleChange c;
    if (flags & 0x01) {
      const unsigned n = bits.ub(5);
      // Braces evaluate from left to right, so x is read before y; as arguments of an ordinary
      // function call the two reads would have no fixed order.
      c.move_to = Point{bits.sb(n), bits.sb(n)};
    }
    // Widths of 4 bits make indices of at most 15 bits.
    if (flags & 0x02) c.fill_style0 = static_cast<std::uint16_t>(bits.ub(fill_bits));
    if (flags & 0x04) c.fill_style1 = static_cast<std::uint16_t>(bits.ub(fill_bits));
    if (flags & 0x08) c.line_style = static_cast<std::uint16_t>(bits.ub(line_bits));
    if (flags & 0x10) {
      // Read last, because the indices above still use the old widths. The new ones apply from the
      // next record on.
      ShapeStyles styles = ReadShapeStyles(bits, version);
      fill_bits = styles.fill_bits;
      line_bits = styles.line_bits;
      // Taken before the push, so it is the index the new set is about to get: 1 when only the
      // first set exists. Sets are only appended, which keeps earlier indices valid.
      c.new_styles = static_cast<std::uint32_t>(shape.styles.size());
      shape.styles.push_back(std::move(styles));
    }
    shape.records.emplace_back(c);
  }
}

MorphFillStyle ReadMorphFillStyle(BitReader& bits) {
  MorphFillStyle f;
  f.type = ReadFillType(bits);
  if (f.type == FillType::kSolid) {
    // Morph colours have alpha in both versions, so no version is passed in.
    f.start_colour = ReadRgba(bits);
    f.end_colour = ReadRgba(bits);
  } else if (IsGradient(f.type)) {
    f.start_matrix = ReadMatrix(bits);
    f.end_matrix = ReadMatrix(bits);
    const unsigned count = ReadGradientHead(bits, f.gradient);
    for (unsigned i = 0; i < count; ++i) {
      MorphGradientRecord r;
      // Each record holds the whole start pair, then the whole end pair; the ratios are not side
      // by side.
      r.start_ratio = bits.u8();
      r.start_colour = ReadRgba(bits);
      r.end_ratio = bits.u8();
      r.end_colour = ReadRgba(bits);
      f.gradient.records.push_back(r);
    }
    if (f.type == FillType::kFocalRadialGradient) {
      f.gradient.start_focal_point = bits.s16le();
      f.gradient.end_focal_point = bits.s16le();
    }
  } else {
    f.bitmap_id = bits.u16le();
    f.start_matrix = ReadMatrix(bits);
    f.end_matrix = ReadMatrix(bits);
  }
  return f;
}

MorphLineStyle ReadMorphLineStyle(BitReader& bits, std::uint8_t version) {
  MorphLineStyle l;
  l.start_width = bits.u16le();
  l.end_width = bits.u16le();
  // Version 1 stops at the first test and reads no flags. In version 2 the flags are consumed even
  // when the answer is no, and the two colours follow them.
  if (version >= 2 && ReadStrokeStyle(bits, l.stroke)) {
    l.fill = ReadMorphFillStyle(bits);
  } else {
    l.start_colour = ReadRgba(bits);
    l.end_colour = ReadRgba(bits);
  }
  return l;
}

}  // namespace

// A type added here that IsGradient does not name is read as a bitmap by both fill style readers.
std::optional<FillType> FillTypeFrom(std::uint8_t value) {
  return Known(value, std::array{FillType::kSolid, FillType::kLinearGradient, FillType::kRadialGradient,
                                 FillType::kFocalRadialGradient, FillType::kRepeatingBitmap, FillType::kClippedBitmap,
                                 FillType::kNonSmoothedRepeatingBitmap, FillType::kNonSmoothedClippedBitmap});
}

bool IsGradient(FillType type) {
  return type == FillType::kLinearGradient || type == FillType::kRadialGradient ||
         type == FillType::kFocalRadialGradient;
}

// Leans on the format's numbering, in which bitmap fills start at 0x40: 0x12 gives false, 0x41
// true.
bool IsBitmap(FillType type) { return static_cast<std::uint8_t>(type) >= 0x40; }

// The two-bit field has four values and three are listed. The fourth gives nothing and reading
// goes on, since the spread does not change the layout.
std::optional<SpreadMode> SpreadModeFrom(std::uint8_t value) {
  return Known(value, std::array{SpreadMode::kPad, SpreadMode::kReflect, SpreadMode::kRepeat});
}

std::optional<InterpolationMode> InterpolationModeFrom(std::uint8_t value) {
  return Known(value, std::array{InterpolationMode::kNormalRgb, InterpolationMode::kLinearRgb});
}

std::optional<CapStyle> CapStyleFrom(std::uint8_t value) {
  return Known(value, std::array{CapStyle::kRound, CapStyle::kNone, CapStyle::kSquare});
}

std::optional<JoinStyle> JoinStyleFrom(std::uint8_t value) {
  return Known(value, std::array{JoinStyle::kRound, JoinStyle::kBevel, JoinStyle::kMiter});
}

Shape ReadShape(BitReader& bits, std::uint8_t version) {
  bits.Align();
  Shape shape;
  // This set carries index widths but no fills or lines; it also gives ReadShapeRecords the set it
  // requires.
  ShapeStyles& first = shape.styles.emplace_back();
  first.fill_bits = static_cast<std::uint8_t>(bits.ub(4));
  first.line_bits = static_cast<std::uint8_t>(bits.ub(4));
  // `first` may dangle after this call, which can grow `styles`.
  ReadShapeRecords(bits, version, shape);
  return shape;
}

DefineShapeRecord ReadDefineShape(const Tag& tag) {
  BitReader bits(tag.body);
  DefineShapeRecord r;
  r.id = bits.u16le();
  r.version = ShapeVersionOf(tag.code);
  r.bounds = ReadRect(bits);
  if (r.version >= 4) {
    r.edge_bounds = ReadRect(bits);
    const std::uint8_t flags = bits.u8();
    r.non_zero_winding = (flags & 0x04) != 0;
    r.non_scaling_strokes = (flags & 0x02) != 0;
    r.scaling_strokes = (flags & 0x01) != 0;
  }
  // Becomes set 0 and supplies the first index widths, so it must be in place before the records
  // are read.
  r.shape.styles.push_back(ReadShapeStyles(bits, r.version));
  ReadShapeRecords(bits, r.version, r.shape);
  return r;
}

DefineMorphShapeRecord ReadDefineMorphShape(const Tag& tag) {
  BitReader bits(tag.body);
  DefineMorphShapeRecord r;
  r.id = bits.u16le();
  r.version = tag.code == Code(TagCode::kDefineMorphShape2) ? 2 : 1;
  r.start_bounds = ReadRect(bits);
  r.end_bounds = ReadRect(bits);
  if (r.version >= 2) {
    r.start_edge_bounds = ReadRect(bits);
    r.end_edge_bounds = ReadRect(bits);
    const std::uint8_t flags = bits.u8();
    r.non_scaling_strokes = (flags & 0x02) != 0;
    r.scaling_strokes = (flags & 0x01) != 0;
  }
  // Only kept: the end edges are read from where the start edges stop, not by jumping to this
  // offset.
  r.end_edges_offset = bits.u32le();
  const unsigned fills = ReadStyleCount(bits, true);
  for (unsigned i = 0; i < fills; ++i) r.fills.push_back(ReadMorphFillStyle(bits));
  const unsigned lines = ReadStyleCount(bits, true);
  for (unsigned i = 0; i < lines; ++i) r.lines.push_back(ReadMorphLineStyle(bits, r.version));
  // New styles in the edges have no morph layout; they are read as a plain
  // shape's of the morph's version.
  r.start_edges = ReadShape(bits, r.version);
  r.end_edges = ReadShape(bits, r.version);
  return r;
}

}  // namespace quarrimo
