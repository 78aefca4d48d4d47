// SPDX-License-Identifier: GPL-3.0-or-later
// A shape's records walked into edges: absolute points from the pen's
// deltas and its moves, the styles in force on each edge, a new layer at
// new styles whose indices are its own, indices past the styles drawn as
// none and counted; and a morph shape's edges and styles at a ratio.

#include <gtest/gtest.h>

#include <vector>

#include "render/shape_edges.h"
#include "render_support.h"

namespace quarrimo {
namespace {

using test::ShapeWriter;
using test::SolidFill;

// Shapes are written record by record with ShapeWriter, or built as a start and end pair by
// Morph(), then turned into edges by ShapeEdgesOf or MorphEdgesAt and compared field by field with
// lists worked out by hand. The writer takes absolute points, and style indices count from 1, with
// 0 for none. Morph() returns a fresh record on each call, so a test may cut pieces out of its own
// without touching another's. The styles made here differ in their red, which is the fill's place
// in the list.
ShapeStyles Styles(std::size_t fills, std::size_t lines) {
  ShapeStyles s;
  for (std::size_t i = 0; i < fills; ++i) s.fills.push_back(SolidFill(static_cast<std::uint8_t>(i), 0, 0));
  for (std::size_t i = 0; i < lines; ++i) s.lines.push_back(test::Line(20, {}));
  return s;
}

TEST(ShapeEdges, PenStylesAndLayers) {
  const Shape shape = ShapeWriter(Styles(2, 1))
                          .Change(Point{100, 200}, 0, 1, 1)
                          .LineTo({300, 200})
                          .CurveTo({400, 250}, {300, 300})
                          .Change(std::nullopt, 2, std::nullopt)  // fill0 changes; fill1 and the line stay
                          .LineTo({100, 300})
                          .Change(Point{0, 0}, 0, 0, 0)
                          .LineTo({50, 50})  // no style at all: drawn by nothing, left out
                          .NewStyles(Styles(1, 0), std::nullopt, 1)
                          .Move({-40, 60})
                          .LineTo({-40, 160})
                          .Done();
  const ShapeEdges edges = ShapeEdgesOf(shape);
  // An assertion that stops the test, since the lines below index both layers.
  ASSERT_EQ(edges.layers.size(), 2u);
  EXPECT_EQ(edges.layers[0].styles.fills.size(), 2u);
  // An edge lists from, to, control point, fill0, fill1 and line. The third edge shows a partial
  // style change: fill0 goes from 0 to 2 while fill1 and the line keep their 1. The edge to (50,
  // 50) has all three at 0, so this layer holds three edges, not four.
  EXPECT_EQ(edges.layers[0].edges, (std::vector<Edge>{
                                       {{100, 200}, {300, 200}, std::nullopt, 0, 1, 1},
                                       {{300, 200}, {300, 300}, Point{400, 250}, 0, 1, 1},
                                       {{300, 300}, {100, 300}, std::nullopt, 2, 1, 1},
                                   }));
  // The new layer's fill 1 is its own.
  EXPECT_EQ(edges.layers[1].styles.fills.size(), 1u);
  EXPECT_EQ(edges.layers[1].edges, (std::vector<Edge>{{{-40, 60}, {-40, 160}, std::nullopt, 0, 1, 0}}));
  EXPECT_EQ(edges.notes.bad_style_indices, 0u);
}

TEST(ShapeEdges, IndicesPastTheStylesAreNone) {
  const Shape shape = ShapeWriter(Styles(1, 1))
                          .Change(Point{0, 0}, 1, 2, 1)  // fill1 2 of 1
                          .LineTo({10, 0})
                          .LineTo({10, 10})
                          .Change(std::nullopt, 1, 1, 3)  // line 3 of 1
                          .LineTo({0, 10})
                          .Done();
  const ShapeEdges edges = ShapeEdgesOf(shape);
  ASSERT_EQ(edges.layers.size(), 1u);
  ASSERT_EQ(edges.layers[0].edges.size(), 3u);
  // A bad index spoils its own slot and no other: fill1 falls to 0 while fill0 and the line of the
  // same edge keep their 1.
  EXPECT_EQ(edges.layers[0].edges[0].fill0, 1);
  EXPECT_EQ(edges.layers[0].edges[0].fill1, 0);
  EXPECT_EQ(edges.layers[0].edges[0].line, 1);
  EXPECT_EQ(edges.layers[0].edges[2].line, 0);
  EXPECT_EQ(edges.notes.bad_style_indices, 3u);
  // Records count from 0 and include style changes: record 0 is the change that sets the bad
  // index, record 1 the edge that first uses it.
  EXPECT_EQ(edges.notes.first_bad_record, 1u);  // the first edge's record
}

TEST(ShapeEdges, APenWalkedPastTheTwipsRangeWrapsRound) {
  ShapeWriter w(Styles(1, 0));
  w.Change(Point{2147483000, 0}, 0, 1);
  Shape shape = w.Done();
  // Put in by hand as a delta of 1000, since LineTo takes the point to reach. It goes before the
  // last record, so that the one closing the shape stays last.
  shape.records.insert(shape.records.end() - 1, StraightEdge{{1000, 0}});
  const ShapeEdges edges = ShapeEdgesOf(shape);
  ASSERT_EQ(edges.layers.at(0).edges.size(), 1u);
  // 2147483000 + 1000 = 2147484000, past the largest 32-bit value of 2147483647; less 2^32 it is
  // -2147483296.
  EXPECT_EQ(edges.layers[0].edges[0].to, (Point{-2147483296, 0}));
}

// ---------------------------------------------------------------------------
// Morph shapes

DefineMorphShapeRecord Morph() {
  DefineMorphShapeRecord m;
  MorphFillStyle solid;
  solid.start_colour = {255, 0, 0, 255};
  solid.end_colour = {0, 0, 255, 128};
  MorphFillStyle gradient;
  gradient.type = FillType::kRadialGradient;
  gradient.start_matrix = {.has_scale = true, .scale_x = Matrix::kOne, .scale_y = Matrix::kOne, .translate_x = 0};
  gradient.end_matrix = {.has_scale = true, .scale_x = 3 * Matrix::kOne, .scale_y = Matrix::kOne / 2,
                         .translate_x = 1000};
  // Each record holds its start ratio and colour, then its end ratio and colour, so the stops move
  // inwards, 0 to 100 and 255 to 155, as the colours change.
  gradient.gradient.records = {{0, {0, 0, 0, 255}, 100, {200, 100, 50, 255}},
                               {255, {255, 255, 255, 0}, 155, {55, 55, 55, 255}}};
  m.fills = {solid, gradient};
  MorphLineStyle line;
  line.start_width = 20;
  line.end_width = 220;
  line.start_colour = {0, 0, 0, 255};
  line.end_colour = {100, 200, 0, 255};
  m.lines = {line};
  // Start: a square of 100 twips, the last side a curve. End: the same
  // square four times larger and moved, its first side a curve; the end
  // edges move once more than the start edges, between two edges.
  m.start_edges = ShapeWriter()
                      .Change(Point{0, 0}, 0, 1, 1)
                      .LineTo({100, 0})
                      .LineTo({100, 100})
                      .Change(std::nullopt, 2, std::nullopt)
                      .LineTo({0, 100})
                      .CurveTo({-50, 50}, {0, 0})
                      .Done();
  // No styles are set on this side: edges pair up in order, and the styles expected at the end
  // ratio are those of the start edges. The second move goes to where the pen already is, so it
  // shifts no point but would upset a pairing made record by record.
  m.end_edges = ShapeWriter()
                    .Move({1000, 1000})
                    .CurveTo({1200, 800}, {1400, 1000})
                    .LineTo({1400, 1400})
                    .Move({1400, 1400})
                    .LineTo({1000, 1400})
                    .LineTo({1000, 1000})
                    .Done();
  return m;
}

TEST(MorphEdges, AtTheEndsTheirOwnEdgesAndStyles) {
  const DefineMorphShapeRecord m = Morph();
  const ShapeEdges start = MorphEdgesAt(m, 0);
  ASSERT_EQ(start.layers.size(), 1u);
  // A straight edge whose partner is a curve becomes a curve through its
  // middle, so at the start the first side is drawn straight all the same.
  EXPECT_EQ(start.layers[0].edges, (std::vector<Edge>{
                                       {{0, 0}, {100, 0}, Point{50, 0}, 0, 1, 1},
                                       {{100, 0}, {100, 100}, std::nullopt, 0, 1, 1},
                                       {{100, 100}, {0, 100}, std::nullopt, 2, 1, 1},
                                       {{0, 100}, {0, 0}, Point{-50, 50}, 2, 1, 1},
                                   }));
  const ShapeStyles& s = start.layers[0].styles;
  EXPECT_EQ(s.fills[0].colour, (Colour{255, 0, 0, 255}));
  EXPECT_EQ(s.fills[1].matrix.scale_x, Matrix::kOne);
  EXPECT_EQ(s.fills[1].gradient.records[1].ratio, 255);
  EXPECT_EQ(s.lines[0].width, 20);

  // 65535 is the full ratio, so the end values must come out exactly. Here the last side is the
  // straight one of its pair, and its control point is its middle, (1000, 1200).
  const ShapeEdges end = MorphEdgesAt(m, 65535);
  EXPECT_EQ(end.layers[0].edges, (std::vector<Edge>{
                                     {{1000, 1000}, {1400, 1000}, Point{1200, 800}, 0, 1, 1},
                                     {{1400, 1000}, {1400, 1400}, std::nullopt, 0, 1, 1},
                                     {{1400, 1400}, {1000, 1400}, std::nullopt, 2, 1, 1},
                                     {{1000, 1400}, {1000, 1000}, Point{1000, 1200}, 2, 1, 1},
                                 }));
  const ShapeStyles& e = end.layers[0].styles;
  EXPECT_EQ(e.fills[0].colour, (Colour{0, 0, 255, 128}));
  EXPECT_EQ(e.fills[1].matrix.scale_x, 3 * Matrix::kOne);
  EXPECT_EQ(e.fills[1].matrix.translate_x, 1000);
  EXPECT_EQ(e.fills[1].gradient.records[0].colour, (Colour{200, 100, 50, 255}));
  EXPECT_EQ(e.fills[1].gradient.records[1].ratio, 155);
  EXPECT_EQ(e.lines[0].width, 220);
  EXPECT_EQ(e.lines[0].colour, (Colour{100, 200, 0, 255}));
  // The additional move among the end edges is not taken for an edge without a partner.
  EXPECT_EQ(end.notes.unpaired_morph_edges, 0u);
}

TEST(MorphEdges, MidwayEverythingHalfway) {
  // The ratio is divided by 65535, so no whole ratio gives exactly a half; this one is 1/131070
  // over.
  const ShapeEdges mid = MorphEdgesAt(Morph(), 32768);  // t = 0.500008
  EXPECT_EQ(mid.layers[0].edges, (std::vector<Edge>{
                                     {{500, 500}, {750, 500}, Point{625, 400}, 0, 1, 1},
                                     {{750, 500}, {750, 750}, std::nullopt, 0, 1, 1},
                                     {{750, 750}, {500, 750}, std::nullopt, 2, 1, 1},
                                     {{500, 750}, {500, 500}, Point{475, 625}, 2, 1, 1},
                                 }));
  const ShapeStyles& s = mid.layers[0].styles;
  // Rounded to the nearest: red 255 to 0 gives 127.498 and so 127, blue 0 to 255 gives 127.502 and
  // so 128, alpha 255 to 128 gives 191.499 and so 191.
  EXPECT_EQ(s.fills[0].colour, (Colour{127, 0, 128, 191}));
  // The scale grows by two whole units of 65536, and 131072 times the excess of 1/131070 is just
  // over 1, hence the odd unit.
  EXPECT_EQ(s.fills[1].matrix.scale_x, 2 * Matrix::kOne + 1);
  EXPECT_EQ(s.fills[1].matrix.scale_y, 3 * Matrix::kOne / 4);
  EXPECT_EQ(s.fills[1].matrix.translate_x, 500);
  EXPECT_EQ(s.fills[1].gradient.records[0].ratio, 50);
  EXPECT_EQ(s.fills[1].gradient.records[0].colour, (Colour{100, 50, 25, 255}));
  // 255 to 155 gives 204.999, so cutting off the fraction instead of rounding would leave 204.
  EXPECT_EQ(s.fills[1].gradient.records[1].ratio, 205);
  EXPECT_EQ(s.fills[1].gradient.records[1].colour, (Colour{155, 155, 155, 128}));
  EXPECT_EQ(s.lines[0].width, 120);
  EXPECT_EQ(s.lines[0].colour, (Colour{50, 100, 0, 255}));
}

TEST(MorphEdges, EdgesWithoutAPartnerAreCounted) {
  DefineMorphShapeRecord m = Morph();
  // The range stops short of the last record, which closes the shape, and takes the two straight
  // edges before it. A curve and one line remain against four start edges.
  m.end_edges.records.erase(m.end_edges.records.end() - 3, m.end_edges.records.end() - 1);  // two edges fewer
  const ShapeEdges edges = MorphEdgesAt(m, 0);
  // Start edges left without a partner are dropped, even at ratio 0, where their own points would
  // be enough to draw them.
  EXPECT_EQ(edges.layers[0].edges.size(), 2u);
  EXPECT_EQ(edges.notes.unpaired_morph_edges, 2u);
}

}  // namespace
}  // namespace quarrimo
