// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A shape's records as edges in absolute twips, each with the fills on its
// two sides and its stroke, layer by layer: what every way of drawing a
// shape starts from. The painter hands these edges to the compound
// rasterizer as they are, each with its left and right fill, so two fills
// that share an edge leave no seam; the path builder (shape_paths.h) links
// them into closed paths for SVG.
//
// A layer begins where a style change brings new styles: its edges index
// its own styles. Indices are 1-based as stored, 0 for none; one past the
// layer's styles counts as none, and says so (EdgeNotes). Edges with no
// fill on either side and no stroke draw nothing and are left out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "swf/shape_records.h"

namespace quarrimo {

// A straight edge from `from` to `to`, or a quadratic curve through
// `control`; all in twips from the shape's origin.
struct Edge {
  Point from;
  Point to;
  std::optional<Point> control;
  std::uint16_t fill0 = 0;  // the fill on the edge's left, walking from `from` to `to` (y down)
  std::uint16_t fill1 = 0;  // on its right
  std::uint16_t line = 0;   // its stroke

  bool operator==(const Edge&) const = default;
};

struct ShapeLayer {
  ShapeStyles styles;
  std::vector<Edge> edges;
};

// What was made of indices past the styles: how many edges had one, and
// the first (its record's index in Shape::records). A morph whose end edges
// run out before its start edges (or the other way round) loses the edges
// that have no partner, counted here.
struct EdgeNotes {
  std::uint64_t bad_style_indices = 0;
  std::optional<std::size_t> first_bad_record;
  std::uint64_t unpaired_morph_edges = 0;
};

struct ShapeEdges {
  std::vector<ShapeLayer> layers;
  EdgeNotes notes;
};

// The edges of `shape`, whose first styles are shape.styles[0]: a
// DefineShape's own; a glyph's caller puts there the one fill that a text
// draws its glyphs with, since a glyph's SHAPE holds no styles.
ShapeEdges ShapeEdgesOf(const Shape& shape);

// A morph shape at `ratio` (0: its start, 65535: its end): its start and end
// edges taken pairwise, points, styles, colours, gradients and widths
// interpolated linearly, as players morph them.
ShapeEdges MorphEdgesAt(const DefineMorphShapeRecord& morph, std::uint16_t ratio);

}  // namespace quarrimo
