// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A shape's edges linked into paths: for each layer, each fill style's edges
// joined head to tail into closed contours (an edge goes to its fill1's
// list as it is and, reversed, to its fill0's, so every contour has its fill
// on the same side), and each line style's edges into open polylines, kept
// in the order they were drawn and broken wherever the pen moved. Edges
// join where their endpoints are the same twip, within one layer; edges
// that close nothing are kept as open contours, and the notes count them.
// The one path builder: the SVG writer, the font writer and the window all
// take their outlines from here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "render/shape_edges.h"

namespace quarrimo {

struct PathSegment {
  Point to;
  std::optional<Point> control;  // a quadratic curve's
  bool operator==(const PathSegment&) const = default;
};

struct Contour {
  Point start;
  std::vector<PathSegment> segments;
  bool Closed() const { return !segments.empty() && segments.back().to == start; }
  bool operator==(const Contour&) const = default;
};

struct FillPath {
  std::uint16_t style = 0;  // 1-based index into the layer's fills
  std::vector<Contour> contours;
};

struct StrokePath {
  std::uint16_t style = 0;  // 1-based index into the layer's lines
  std::vector<Contour> lines;
};

// Drawn in this order: the layers in turn, each its fills (by style index)
// and then its strokes (by style index), as players draw them.
struct LayerPaths {
  ShapeStyles styles;
  std::vector<FillPath> fills;
  std::vector<StrokePath> strokes;
};

struct ShapePaths {
  std::vector<LayerPaths> layers;
  std::uint64_t open_contours = 0;  // fill contours that do not close
};

ShapePaths ShapePathsOf(const ShapeEdges& edges);

}  // namespace quarrimo
