// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A font's glyphs laid out on one sheet, for a person to see what a font
// holds: a grid of cells, each glyph on a common baseline with its
// character under it (the character as text, or "#<index>" for a glyph
// without a code, U+XXXX for a code that is no printable character). The
// glyphs are the FontOutline's (font_outline.h), filled even-odd as SWF
// fills them; as SVG, and as edges that the painter draws.

#include <cstdint>
#include <string>

#include "render/shape_edges.h"
#include "render/truetype_writer.h"
#include "swf/movie.h"

namespace quarrimo {

struct GlyphSheetLayout {
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
  std::uint32_t width = 0;  // pixels
  std::uint32_t height = 0;
};

// Cells of 64 × 80 pixels, 16 to a row (fewer for fewer glyphs), the em
// 48 pixels high; a font without glyphs is one empty cell.
GlyphSheetLayout GlyphSheetLayoutOf(const FontOutline& font);

// The sheet as a standalone SVG 1.1 document, one pixel a user unit.
std::string GlyphSheetSvg(const FontOutline& font);

// The sheet's glyphs (not their labels) as one layer of edges in twips of
// the sheet, filled with opaque black, over the bounds it returns in `bounds`.
ShapeEdges GlyphSheetEdges(const FontOutline& font, TwipsRect& bounds);

}  // namespace quarrimo
