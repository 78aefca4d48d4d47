// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shapes as typed records: DefineShape 1 to 4 (2, 22, 32, 83), their fill and
// line styles and their shape records, DefineMorphShape 1 and 2 (46, 84), and
// the SHAPE of a font's glyph. Everything is kept as the file states it:
// coordinates in twips, edges as deltas, style indices as stored (1-based,
// 0 for none, unchecked: whoever builds paths checks them against the styles
// in force), gradients with however many records they hold. Vectors grow as
// records are read, never ahead of a count, and every reading stops at the
// span's end with kTagTruncated; a fill style of a type the format does not
// have ends it with kRecordUnknown.
//
// The version of the defining tag decides the layouts: DefineShape and
// DefineShape2 hold RGB colours, DefineShape3 and 4 RGBA; only DefineShape4
// has LINESTYLE2; a fill style count of 255 is followed by a 16-bit count
// from DefineShape2 on (a line style count of 255 in every version). New
// styles in a style change record are read in DefineShape too, which the
// format's documents reserve for DefineShape2 on, as players read them.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "swf/basic_records.h"
#include "swf/bit_reader.h"
#include "swf/movie.h"
#include "swf/tag.h"

namespace quarrimo {

// FillStyleType; a movie may hold other values (FillTypeFrom gives nothing,
// and the reading stops with kRecordUnknown).
enum class FillType : std::uint8_t {
  kSolid = 0x00,
  kLinearGradient = 0x10,
  kRadialGradient = 0x12,
  kFocalRadialGradient = 0x13,
  kRepeatingBitmap = 0x40,
  kClippedBitmap = 0x41,
  kNonSmoothedRepeatingBitmap = 0x42,
  kNonSmoothedClippedBitmap = 0x43,
};
std::optional<FillType> FillTypeFrom(std::uint8_t value);
bool IsGradient(FillType type);
bool IsBitmap(FillType type);

// Bits 7-6 and 5-4 of a gradient's first byte; the reserved values (spread
// 3, interpolation 2 and 3) give nothing.
enum class SpreadMode : std::uint8_t { kPad = 0, kReflect = 1, kRepeat = 2 };
enum class InterpolationMode : std::uint8_t { kNormalRgb = 0, kLinearRgb = 1 };
std::optional<SpreadMode> SpreadModeFrom(std::uint8_t value);
std::optional<InterpolationMode> InterpolationModeFrom(std::uint8_t value);

struct GradientRecord {
  std::uint8_t ratio = 0;  // 0 to 255 across the gradient's square
  Colour colour;
};

struct Gradient {
  std::optional<SpreadMode> spread = SpreadMode::kPad;
  std::optional<InterpolationMode> interpolation = InterpolationMode::kNormalRgb;
  // As many as the low 4 bits say (0 to 15; the format allows 8 before
  // DefineShape4, and a painter decides what to make of more or of none).
  std::vector<GradientRecord> records;
  std::int16_t focal_point = 0;  // focal radial gradients: 8.8, from -1 to 1
};

struct FillStyle {
  FillType type = FillType::kSolid;
  Colour colour;                // solid
  Matrix matrix;                // gradients and bitmaps: from their square or pixels to the shape
  Gradient gradient;            // gradients
  std::uint16_t bitmap_id = 0;  // bitmaps (65535 is written for a fill with no bitmap)
};

// LINESTYLE2's caps and joins; the reserved value 3 gives nothing.
enum class CapStyle : std::uint8_t { kRound = 0, kNone = 1, kSquare = 2 };
enum class JoinStyle : std::uint8_t { kRound = 0, kBevel = 1, kMiter = 2 };
std::optional<CapStyle> CapStyleFrom(std::uint8_t value);
std::optional<JoinStyle> JoinStyleFrom(std::uint8_t value);

// What LINESTYLE2 (and MORPHLINESTYLE2) says of a stroke beyond its width and
// paint; LINESTYLE and MORPHLINESTYLE leave these defaults.
struct StrokeStyle {
  std::optional<CapStyle> start_cap = CapStyle::kRound;
  std::optional<JoinStyle> join = JoinStyle::kRound;
  std::optional<CapStyle> end_cap = CapStyle::kRound;
  std::uint16_t miter_limit = 0;  // 8.8, with a miter join
  bool no_h_scale = false;
  bool no_v_scale = false;
  bool pixel_hinting = false;
  bool no_close = false;
};

struct LineStyle {
  std::uint16_t width = 0;  // twips
  Colour colour;            // unless the stroke is painted with `fill`
  StrokeStyle stroke;
  std::optional<FillStyle> fill{};  // LINESTYLE2's HasFillFlag
};

// The style arrays a shape opens with, or a style change record brings: the
// styles its records index, and the widths of those indices.
struct ShapeStyles {
  std::vector<FillStyle> fills;
  std::vector<LineStyle> lines;
  std::uint8_t fill_bits = 0;  // NumFillBits
  std::uint8_t line_bits = 0;  // NumLineBits
};

// The shape records. A style change moves the pen to a point given from the
// shape's origin; the edges give deltas from the pen.
struct StyleChange {
  std::optional<Point> move_to{};
  std::optional<std::uint16_t> fill_style0{};  // as stored: 1-based, 0 for none
  std::optional<std::uint16_t> fill_style1{};
  std::optional<std::uint16_t> line_style{};
  // Index into Shape::styles of the new styles, which replace those in force
  // (and are what the indices of this record and the next ones refer to).
  std::optional<std::uint32_t> new_styles{};
  bool operator==(const StyleChange&) const = default;
};
// General, vertical (delta.x 0) or horizontal (delta.y 0).
struct StraightEdge {
  Point delta;
  bool operator==(const StraightEdge&) const = default;
};
// A quadratic curve: `control` from the pen, `anchor` from the control point.
struct CurvedEdge {
  Point control;
  Point anchor;
  bool operator==(const CurvedEdge&) const = default;
};
struct EndOfShape {
  bool operator==(const EndOfShape&) const = default;
};
using ShapeRecord = std::variant<StyleChange, StraightEdge, CurvedEdge, EndOfShape>;

// SHAPEWITHSTYLE, or SHAPE (a glyph, morph edges), whose first styles have
// no fills and no lines.
struct Shape {
  std::vector<ShapeStyles> styles;  // [0]: what the shape opens with; then each style change's new ones
  std::vector<ShapeRecord> records;  // ending with EndOfShape
};

// DefineShape (2), DefineShape2 (22), DefineShape3 (32), DefineShape4 (83).
struct DefineShapeRecord {
  std::uint16_t id = 0;
  std::uint8_t version = 1;  // 1 to 4
  TwipsRect bounds;           // with the strokes
  // DefineShape4:
  std::optional<TwipsRect> edge_bounds{};  // without the strokes
  bool non_zero_winding = false;         // UsesFillWindingRule: non-zero rather than even-odd
  bool non_scaling_strokes = false;
  bool scaling_strokes = false;
  Shape shape;
};
DefineShapeRecord ReadDefineShape(const Tag& tag);

// A SHAPE from the next whole byte: NumFillBits and NumLineBits, then
// records to the end record. New styles in its style changes are read as
// DefineShape's (`version` 1) or another version's.
Shape ReadShape(BitReader& bits, std::uint8_t version = 1);

// ---------------------------------------------------------------------------
// Morph shapes: every style holds its start and its end.

struct MorphGradientRecord {
  std::uint8_t start_ratio = 0;
  Colour start_colour;
  std::uint8_t end_ratio = 0;
  Colour end_colour;
};

struct MorphGradient {
  std::optional<SpreadMode> spread = SpreadMode::kPad;
  std::optional<InterpolationMode> interpolation = InterpolationMode::kNormalRgb;
  std::vector<MorphGradientRecord> records;
  std::int16_t start_focal_point = 0;  // focal radial gradients, 8.8
  std::int16_t end_focal_point = 0;
};

struct MorphFillStyle {
  FillType type = FillType::kSolid;
  Colour start_colour;  // solid
  Colour end_colour;
  Matrix start_matrix;  // gradients and bitmaps
  Matrix end_matrix;
  MorphGradient gradient;
  std::uint16_t bitmap_id = 0;
};

struct MorphLineStyle {
  std::uint16_t start_width = 0;  // twips
  std::uint16_t end_width = 0;
  Colour start_colour;  // RGBA, unless the stroke is painted with `fill`
  Colour end_colour;
  StrokeStyle stroke;                  // MORPHLINESTYLE2 (DefineMorphShape2)
  std::optional<MorphFillStyle> fill{};  // MORPHLINESTYLE2's HasFillFlag
};

// DefineMorphShape (46) and DefineMorphShape2 (84). The start and end edges
// are SHAPEs whose style changes index the morph's styles; the end edges
// hold moves and edges only, with NumFillBits and NumLineBits written as 0.
struct DefineMorphShapeRecord {
  std::uint16_t id = 0;
  std::uint8_t version = 1;  // 1 or 2
  TwipsRect start_bounds;
  TwipsRect end_bounds;
  // DefineMorphShape2:
  std::optional<TwipsRect> start_edge_bounds{};
  std::optional<TwipsRect> end_edge_bounds{};
  bool non_scaling_strokes = false;
  bool scaling_strokes = false;
  // As stated: from the byte after it to the end edges. The end edges are
  // read where the start edges end.
  std::uint32_t end_edges_offset = 0;
  std::vector<MorphFillStyle> fills;
  std::vector<MorphLineStyle> lines;
  Shape start_edges;
  Shape end_edges;
};
DefineMorphShapeRecord ReadDefineMorphShape(const Tag& tag);

}  // namespace quarrimo
