// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A TrueType font file (a glyf-flavoured sfnt) written from glyph outlines:
// what an embedded font becomes when it is saved on its own. The outlines
// are quadratic contours as the path builder gives them (shape_paths.h),
// already in font units with y up, the baseline at 0 and the pen's origin
// at x 0.
//
// The contours are taken as SWF fills them, even-odd and in whichever
// direction they were drawn; TrueType fills by the non-zero rule, outer
// contours clockwise. The writer turns each contour so that the two rules
// agree: a contour inside an even number of others (none, two, ...) runs
// clockwise, one inside an odd number counter-clockwise, whatever its own
// direction was. Contours that cross each other or themselves fill their
// overlaps under non-zero where even-odd would leave them empty.
//
// What the file holds: glyph 0 is a `.notdef` box, glyph i + 1 is
// `glyphs[i]`; cmap maps the glyphs' codes (format 4 for the Basic
// Multilingual Plane, and format 12 beside it when a code lies above U+FFFF
// or the codes are too scattered for format 4's 64 KB), the first glyph of
// a code taking it; names in Windows Unicode records (and Macintosh Roman
// ones when the name is plain ASCII); post format 3 (no glyph names);
// kern format 0 when there are pairs. Nothing is hinted.
//
// Limits of the format that the writer keeps to: at most 65535 glyphs with
// the .notdef (later ones are left out), at most 65535 points and 32767
// contours a glyph (later contours are left out), coordinates clamped to
// ±16383 so that every step between two points fits the file's 16 bits,
// advances to 0..65535, at most 10920 kerning pairs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "render/shape_paths.h"

namespace quarrimo {

struct GlyphOutline {
  std::vector<Contour> contours;  // font units, y up; open ones are closed by a line
  std::uint32_t advance = 0;      // font units
  std::optional<char32_t> code{};
};

struct KerningPair {
  std::uint16_t left = 0;  // indices into FontOutline::glyphs
  std::uint16_t right = 0;
  std::int16_t adjustment = 0;  // font units
};

struct FontOutline {
  std::string name;  // the family, UTF-8; "Untitled" when empty
  bool bold = false;
  bool italic = false;
  std::uint16_t units_per_em = 1024;  // 16 to 16384
  std::int32_t ascent = 0;   // above the baseline
  std::int32_t descent = 0;  // below it, positive
  std::int32_t leading = 0;  // the gap between lines
  std::vector<GlyphOutline> glyphs;
  std::vector<KerningPair> kerning;
};

Bytes WriteTrueType(const FontOutline& font);

// Whether `data` is an sfnt font file already (TrueType or CFF-flavoured
// OpenType, as DefineFont4 holds): a known version tag, and a table
// directory whose tables lie within the data.
bool IsSfntFont(ByteView data);

}  // namespace quarrimo
