// SPDX-License-Identifier: GPL-3.0-or-later
// The path builder: each fill's edges, in whatever order and direction the
// movie draws them, linked into closed contours that all have the fill on
// their right (y down: outlines clockwise on the screen, holes the other
// way), with two fills sharing an edge each getting it; unclosed chains
// kept whole and counted; strokes as drawn, broken where the pen moves or
// the line changes; and a large shape linked in time linear in its edges.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <vector>

#include "render/shape_edges.h"
#include "render/shape_paths.h"
#include "render_support.h"

namespace quarrimo {
namespace {

using test::ShapeWriter;
using test::SolidFill;

ShapeStyles Styles(std::size_t fills, std::size_t lines = 0) {
  ShapeStyles s;
  for (std::size_t i = 0; i < fills; ++i) s.fills.push_back(SolidFill(static_cast<std::uint8_t>(i), 0, 0));
  for (std::size_t i = 0; i < lines; ++i) s.lines.push_back(test::Line(20, {}));
  return s;
}

ShapeEdges OneLayer(std::vector<Edge> edges, std::size_t fills, std::size_t lines = 0) {
  ShapeEdges e;
  e.layers.push_back({Styles(fills, lines), std::move(edges)});
  return e;
}

Edge Straight(Point from, Point to, std::uint16_t fill0, std::uint16_t fill1, std::uint16_t line = 0) {
  return {from, to, std::nullopt, fill0, fill1, line};
}

// Twice the signed area, curves taken as their chords: positive for a
// contour clockwise on the screen (y down), which has its inside on its right.
std::int64_t Area2(const Contour& c) {
  std::int64_t sum = 0;
  Point a = c.start;
  for (const PathSegment& s : c.segments) {
    sum += std::int64_t{a.x} * s.to.y - std::int64_t{s.to.x} * a.y;
    a = s.to;
  }
  return sum;
}

// A closed contour as its points from the least one, so that two
// contours that are one loop begun at different points compare equal.
std::vector<Point> Loop(const Contour& c) {
  std::vector<Point> points;
  for (const PathSegment& s : c.segments) points.push_back(s.to);
  const auto least = std::min_element(points.begin(), points.end(),
                                      [](Point a, Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  std::rotate(points.begin(), least, points.end());
  return points;
}

const FillPath* FillOf(const LayerPaths& layer, std::uint16_t style) {
  for (const FillPath& f : layer.fills)
    if (f.style == style) return &f;
  return nullptr;
}

// The square (0,0)-(100,100) with fill 1 inside, as four edges drawn in any
// order and each in either direction (fill1 inside clockwise, fill0 inside
// the other way round).
TEST(ShapePaths, ASquareInAnyOrderAndDirection) {
  const Point corners[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  const std::vector<Point> want = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  std::vector<int> order = {0, 1, 2, 3};
  int cases = 0;
  do {
    for (int turned = 0; turned < 16; ++turned) {
      std::vector<Edge> edges;
      for (const int side : order) {
        const Point a = corners[side], b = corners[(side + 1) % 4];
        edges.push_back(turned & (1 << side) ? Straight(b, a, 1, 0) : Straight(a, b, 0, 1));
      }
      const ShapePaths paths = ShapePathsOf(OneLayer(edges, 1));
      SCOPED_TRACE(::testing::Message() << "order " << order[0] << order[1] << order[2] << order[3] << ", turned "
                                        << turned);
      ASSERT_EQ(paths.layers.size(), 1u);
      ASSERT_EQ(paths.layers[0].fills.size(), 1u);
      const std::vector<Contour>& contours = paths.layers[0].fills[0].contours;
      ASSERT_EQ(contours.size(), 1u);
      EXPECT_TRUE(contours[0].Closed());
      EXPECT_EQ(Loop(contours[0]), want);  // clockwise: the fill on the right
      EXPECT_EQ(paths.open_contours, 0u);
      ++cases;
    }
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(cases, 24 * 16);
}

// Two squares side by side, red (1) on the left, blue (2) on the right,
// the middle edge drawn once with a fill on each side; and the outside of
// the pair a third fill (3), on the other side of the same outer edges.
TEST(ShapePaths, FillsSharingEdges) {
  const std::vector<Edge> edges = {
      Straight({100, 0}, {100, 100}, 2, 1),  // down the middle: red on its right (west)
      Straight({0, 0}, {100, 0}, 3, 1),   Straight({100, 100}, {0, 100}, 3, 1), Straight({0, 100}, {0, 0}, 3, 1),
      Straight({200, 0}, {100, 0}, 2, 3),  // blue drawn the other way round: blue on the left
      Straight({200, 100}, {200, 0}, 2, 3), Straight({100, 100}, {200, 100}, 2, 3),
  };
  const ShapePaths paths = ShapePathsOf(OneLayer(edges, 3));
  const LayerPaths& layer = paths.layers.at(0);
  ASSERT_EQ(layer.fills.size(), 3u);
  const FillPath *red = FillOf(layer, 1), *blue = FillOf(layer, 2), *outside = FillOf(layer, 3);
  ASSERT_TRUE(red && blue && outside);
  ASSERT_EQ(red->contours.size(), 1u);
  EXPECT_EQ(Loop(red->contours[0]), (std::vector<Point>{{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
  ASSERT_EQ(blue->contours.size(), 1u);
  EXPECT_EQ(Loop(blue->contours[0]), (std::vector<Point>{{100, 0}, {200, 0}, {200, 100}, {100, 100}}));
  // The outside runs round the pair the other way: its fill on its right too.
  ASSERT_EQ(outside->contours.size(), 1u);
  EXPECT_LT(Area2(outside->contours[0]), 0);
  EXPECT_EQ(Area2(outside->contours[0]), -2 * 200 * 100);
  EXPECT_EQ(paths.open_contours, 0u);
}

TEST(ShapePaths, AHoleRunsTheOtherWay) {
  // The outline clockwise with the fill on its right; the hole drawn
  // clockwise too, with the fill on its left (outside it).
  const Shape shape = ShapeWriter(Styles(1))
                          .Change(std::nullopt, 0, 1)
                          .Polygon({{0, 0}, {300, 0}, {300, 300}, {0, 300}})
                          .Change(std::nullopt, 1, 0)
                          .Polygon({{100, 100}, {200, 100}, {200, 200}, {100, 200}})
                          .Done();
  const ShapePaths paths = ShapePathsOf(ShapeEdgesOf(shape));
  ASSERT_EQ(paths.layers.at(0).fills.size(), 1u);
  const std::vector<Contour>& contours = paths.layers[0].fills[0].contours;
  ASSERT_EQ(contours.size(), 2u);
  std::vector<std::int64_t> areas = {Area2(contours[0]), Area2(contours[1])};
  std::sort(areas.begin(), areas.end());
  EXPECT_EQ(areas, (std::vector<std::int64_t>{-2 * 100 * 100, 2 * 300 * 300}));
}

TEST(ShapePaths, EdgesInsideOneFillAndEdgesOfNoLength) {
  // A square cut in two by an edge with fill 1 on both sides, and a straight
  // edge that goes nowhere: neither bounds anything.
  const std::vector<Edge> edges = {
      Straight({0, 0}, {100, 0}, 0, 1),     Straight({100, 0}, {100, 100}, 0, 1), Straight({50, 0}, {50, 100}, 1, 1),
      Straight({100, 100}, {0, 100}, 0, 1), Straight({0, 100}, {0, 100}, 0, 1),   Straight({0, 100}, {0, 0}, 0, 1),
  };
  const ShapePaths paths = ShapePathsOf(OneLayer(edges, 1));
  ASSERT_EQ(paths.layers[0].fills.at(0).contours.size(), 1u);
  EXPECT_EQ(paths.layers[0].fills[0].contours[0].segments.size(), 4u);
}

TEST(ShapePaths, CurvesKeepTheirControlPointReversed) {
  // A lens, both curves drawn eastwards: the fill on the right of the upper
  // one and on the left of the lower one.
  const std::vector<Edge> edges = {
      {{0, 0}, {200, 0}, Point{100, -80}, 0, 1, 0},
      {{0, 0}, {200, 0}, Point{100, 80}, 1, 0, 0},
  };
  const ShapePaths paths = ShapePathsOf(OneLayer(edges, 1));
  const Contour& c = paths.layers[0].fills.at(0).contours.at(0);
  EXPECT_EQ(c.start, (Point{0, 0}));
  EXPECT_EQ(c.segments, (std::vector<PathSegment>{{{200, 0}, Point{100, -80}}, {{0, 0}, Point{100, 80}}}));
}

TEST(ShapePaths, ContoursTouchingAtAPointBothClose) {
  // Two squares of one fill meeting at a corner: four edges leave (100,100).
  const Shape shape = ShapeWriter(Styles(1))
                          .Change(std::nullopt, 0, 1)
                          .Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}})
                          .Polygon({{100, 100}, {200, 100}, {200, 200}, {100, 200}})
                          .Done();
  const ShapePaths paths = ShapePathsOf(ShapeEdgesOf(shape));
  std::size_t segments = 0;
  std::int64_t area = 0;
  for (const Contour& c : paths.layers[0].fills.at(0).contours) {
    EXPECT_TRUE(c.Closed());
    segments += c.segments.size();
    area += Area2(c);
  }
  EXPECT_EQ(segments, 8u);
  EXPECT_EQ(area, 2 * 2 * 100 * 100);
  EXPECT_EQ(paths.open_contours, 0u);
}

TEST(ShapePaths, AnUnclosedFillStaysOneOpenContour) {
  // Three sides of a square, drawn last side first: linking forwards from
  // the first edge finds nothing, so the chain is found backwards too.
  const std::vector<Edge> edges = {
      Straight({100, 100}, {0, 100}, 0, 1),
      Straight({100, 0}, {100, 100}, 0, 1),
      Straight({0, 0}, {100, 0}, 0, 1),
  };
  const ShapePaths paths = ShapePathsOf(OneLayer(edges, 1));
  ASSERT_EQ(paths.layers[0].fills.at(0).contours.size(), 1u);
  const Contour& c = paths.layers[0].fills[0].contours[0];
  EXPECT_FALSE(c.Closed());
  EXPECT_EQ(c.start, (Point{0, 0}));
  EXPECT_EQ(c.segments.back().to, (Point{0, 100}));
  EXPECT_EQ(paths.open_contours, 1u);
}

TEST(ShapePaths, LayersAtNewStylesStayApart) {
  // The same square in two layers: each layer's fill 1 is its own, and the
  // edges of one layer never link to the other's.
  const Shape shape = ShapeWriter(Styles(1))
                          .Change(std::nullopt, 0, 1)
                          .Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}})
                          .Move({0, 0})
                          .LineTo({100, 0})  // an open edge in layer 1...
                          .NewStyles(Styles(2), 0, 2)
                          .Move({100, 0})
                          .LineTo({100, 100})  // ...continued in layer 2
                          .Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}})
                          .Done();
  const ShapePaths paths = ShapePathsOf(ShapeEdgesOf(shape));
  ASSERT_EQ(paths.layers.size(), 2u);
  EXPECT_EQ(paths.layers[0].styles.fills.size(), 1u);
  EXPECT_EQ(paths.layers[1].styles.fills.size(), 2u);
  ASSERT_EQ(paths.layers[0].fills.size(), 1u);
  EXPECT_EQ(paths.layers[0].fills[0].style, 1);
  ASSERT_EQ(paths.layers[1].fills.size(), 1u);
  EXPECT_EQ(paths.layers[1].fills[0].style, 2);
  EXPECT_EQ(paths.open_contours, 2u);
}

TEST(ShapePaths, AFillIndexPastTheStylesDrawsNothing) {
  const std::vector<Edge> edges = {Straight({0, 0}, {100, 0}, 0, 7), Straight({100, 0}, {0, 0}, 0, 7)};
  const ShapePaths paths = ShapePathsOf(OneLayer(edges, 1));
  EXPECT_TRUE(paths.layers[0].fills.empty());
}

TEST(ShapePaths, StrokesAsDrawnBrokenAtMovesAndLines) {
  const Shape shape = ShapeWriter(Styles(1, 2))
                          .Change(Point{0, 0}, std::nullopt, std::nullopt, 1)
                          .LineTo({100, 0})
                          .Change(std::nullopt, 0, 1)  // a fill begins: the line goes on
                          .LineTo({100, 100})
                          .LineTo({0, 0})  // back to its start: closed
                          .Move({500, 500})
                          .LineTo({600, 500})  // a move: a new line
                          .Change(std::nullopt, std::nullopt, std::nullopt, 2)
                          .LineTo({700, 500})  // another style: another line
                          .Change(std::nullopt, std::nullopt, std::nullopt, 0)
                          .LineTo({800, 500})  // none
                          .Change(std::nullopt, std::nullopt, std::nullopt, 1)
                          .LineTo({900, 500})  // style 1 again, after an edge without a line
                          .Done();
  const ShapePaths paths = ShapePathsOf(ShapeEdgesOf(shape));
  const LayerPaths& layer = paths.layers.at(0);
  ASSERT_EQ(layer.strokes.size(), 2u);
  EXPECT_EQ(layer.strokes[0].style, 1);
  EXPECT_EQ(layer.strokes[1].style, 2);
  const std::vector<Contour>& one = layer.strokes[0].lines;
  ASSERT_EQ(one.size(), 3u);
  EXPECT_EQ(one[0].start, (Point{0, 0}));
  EXPECT_EQ(one[0].segments.size(), 3u);
  EXPECT_TRUE(one[0].Closed());
  EXPECT_EQ(one[1], (Contour{{500, 500}, {{{600, 500}, std::nullopt}}}));
  EXPECT_EQ(one[2], (Contour{{800, 500}, {{{900, 500}, std::nullopt}}}));
  EXPECT_EQ(layer.strokes[1].lines, (std::vector<Contour>{{{600, 500}, {{{700, 500}, std::nullopt}}}}));
}

// A grid of n × n squares, every square a fill of its own on its inside
// and its neighbour's on the outside, every edge drawn once, the edges
// shuffled and turned at random: 4n² + ... edges, every fill one closed
// square. A builder that searched the edges for each link would take
// hours here; the test's timeout is the check that it does not.
TEST(ShapePaths, AMillionEdgesShuffled) {
  constexpr int n = 700;  // 2·n·(n+1) = 981,400 edges
  const auto fill = [](int x, int y) -> std::uint16_t {
    if (x < 0 || y < 0 || x >= n || y >= n) return 0;
    return static_cast<std::uint16_t>(1 + (x + y * n) % 60000);
  };
  std::vector<Edge> edges;
  const auto at = [](int x, int y) { return Point{x * 20, y * 20}; };
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x < n; ++x) edges.push_back(Straight(at(x, y), at(x + 1, y), fill(x, y - 1), fill(x, y)));
  for (int x = 0; x <= n; ++x)
    for (int y = 0; y < n; ++y) edges.push_back(Straight(at(x, y), at(x, y + 1), fill(x, y), fill(x - 1, y)));
  std::mt19937 random(7);
  std::shuffle(edges.begin(), edges.end(), random);
  for (Edge& e : edges)
    if (random() & 1) {
      std::swap(e.from, e.to);
      std::swap(e.fill0, e.fill1);
    }
  const auto began = std::chrono::steady_clock::now();
  const ShapePaths paths = ShapePathsOf(OneLayer(std::move(edges), 60000));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  RecordProperty("seconds", std::to_string(seconds));
  EXPECT_EQ(paths.open_contours, 0u);
  std::size_t contours = 0;
  for (const FillPath& f : paths.layers[0].fills)
    for (const Contour& c : f.contours) {
      ++contours;
      ASSERT_TRUE(c.Closed());
      ASSERT_EQ(Area2(c), 2 * 20 * 20);
    }
  EXPECT_EQ(contours, std::size_t{n} * n);
}

}  // namespace
}  // namespace quarrimo
