// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shapes built edge by edge for the painter's tests, in pixels at the
// painter's scale 1 (20 twips a pixel), and the pixels of what it paints.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

#include "render/bitmap_source.h"
#include "render/geometry.h"
#include "render/painter.h"
#include "render/shape_edges.h"

namespace quarrimo::test {

inline Point Px(double x, double y) {
  return {static_cast<std::int32_t>(std::lround(x * kTwipsPerPixel)),
          static_cast<std::int32_t>(std::lround(y * kTwipsPerPixel))};
}

inline const Affine kScale1 = Affine::Scale(1 / kTwipsPerPixel, 1 / kTwipsPerPixel);

inline Edge StraightEdge(Point from, Point to, std::uint16_t fill0, std::uint16_t fill1, std::uint16_t line = 0) {
  Edge edge;
  edge.from = from;
  edge.to = to;
  edge.fill0 = fill0;
  edge.fill1 = fill1;
  edge.line = line;
  return edge;
}

// A stroke alone, from `from` to `to`.
inline Edge LineEdge(Point from, Point to, std::uint16_t line = 1) { return StraightEdge(from, to, 0, 0, line); }

// Straight edges from point to point (pixels), closed back to the first
// when `closed`, each with the same fills and line.
inline std::vector<Edge> Outline(const std::vector<std::pair<double, double>>& points, std::uint16_t fill0,
                                 std::uint16_t fill1, std::uint16_t line = 0, bool closed = true) {
  std::vector<Edge> edges;
  const std::size_t n = points.size();
  for (std::size_t i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
    const auto& [x0, y0] = points[i];
    const auto& [x1, y1] = points[(i + 1) % n];
    edges.push_back(StraightEdge(Px(x0, y0), Px(x1, y1), fill0, fill1, line));
  }
  return edges;
}

// A rectangle drawn clockwise on the screen, its inside on its edges' right
// (fill1).
inline std::vector<Edge> Rectangle(double x0, double y0, double x1, double y1, std::uint16_t fill,
                                   std::uint16_t line = 0) {
  return Outline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, 0, fill, line);
}

inline FillStyle SolidFill(Colour colour) {
  FillStyle fill;
  fill.colour = colour;
  return fill;
}

inline LineStyle Line(std::uint16_t width_twips, Colour colour, StrokeStyle stroke = {}) {
  return LineStyle{.width = width_twips, .colour = colour, .stroke = stroke};
}

inline ShapeLayer Layer(std::vector<FillStyle> fills, std::vector<LineStyle> lines, std::vector<Edge> edges) {
  ShapeLayer layer;
  layer.styles.fills = std::move(fills);
  layer.styles.lines = std::move(lines);
  layer.edges = std::move(edges);
  return layer;
}

inline ShapeEdges Shape1(ShapeLayer layer) {
  ShapeEdges edges;
  edges.layers.push_back(std::move(layer));
  return edges;
}

inline std::vector<Edge> Joined(std::vector<std::vector<Edge>> parts) {
  std::vector<Edge> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline constexpr std::uint64_t kManyPixels = std::uint64_t{1} << 26;

inline Bitmap PaintAt(const ShapeEdges& edges, std::uint32_t width, std::uint32_t height,
                      const Affine& t = kScale1, BitmapSource* bitmaps = nullptr, bool non_zero = false) {
  return PaintShape(edges, t, width, height, bitmaps,
                    PaintOptions{.max_pixels = kManyPixels, .non_zero_winding = non_zero});
}

// A premultiplied pixel.
struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& p) {
  return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

inline Rgba PixelOf(const Bitmap& picture, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = picture.rgba.data() + (static_cast<std::size_t>(y) * picture.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Each channel within `tolerance`.
inline ::testing::AssertionResult Near(const Rgba& got, const Rgba& want, int tolerance) {
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " where " << want << " ± " << tolerance << " was wanted";
}

// Bitmaps by id, as a movie's would be found.
class MapBitmaps : public BitmapSource {
 public:
  void Add(std::uint16_t id, Bitmap bitmap) { bitmaps_[id] = std::move(bitmap); }
  const Bitmap* Find(std::uint16_t id) override {
    const auto it = bitmaps_.find(id);
    return it == bitmaps_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::uint16_t, Bitmap> bitmaps_;
};

}  // namespace quarrimo::test
