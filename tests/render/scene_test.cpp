// SPDX-License-Identifier: GPL-3.0-or-later
// Scenes: colour transforms on styles and on bitmaps' pixels, characters
// composited source over in one picture, a scene's bounds, and one SVG
// document of several characters (ids unique, each under its transform)
// drawn by rsvg-convert as the painter paints the same scene, strokes as
// wide as players draw them whatever the character's scale.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "render/painter.h"
#include "render/scene.h"
#include "render/shape_edges.h"
#include "render_support.h"
#include "scene_support.h"
#include "temp_dir.h"

namespace quarrimo {
namespace {

using test::Near;
using test::PixelAt;
using test::Rgba;
using test::ShapeWriter;
using test::SolidFill;

std::int32_t T(double px) { return static_cast<std::int32_t>(std::lround(px * 20)); }

ColourTransform Cx(std::array<std::int16_t, 4> mult, std::array<std::int16_t, 4> add) {
  ColourTransform t;
  t.has_mult = t.has_add = true;
  t.mult_r = mult[0], t.mult_g = mult[1], t.mult_b = mult[2], t.mult_a = mult[3];
  t.add_r = add[0], t.add_g = add[1], t.add_b = add[2], t.add_a = add[3];
  return t;
}

ShapeStyles Fills(std::vector<FillStyle> fills, std::vector<LineStyle> lines = {}) {
  ShapeStyles s;
  s.fills = std::move(fills);
  s.lines = std::move(lines);
  return s;
}

// A rectangle filled with style 1 (pixels of the shape's own space).
std::shared_ptr<const ShapeEdges> Box(ShapeStyles styles, double x0, double y0, double x1, double y1,
                                      std::optional<std::uint16_t> line = std::nullopt) {
  ShapeWriter w(std::move(styles));
  w.Change(std::nullopt, 0, 1, line).Polygon({{T(x0), T(y0)}, {T(x1), T(y0)}, {T(x1), T(y1)}, {T(x0), T(y1)}});
  return std::make_shared<ShapeEdges>(ShapeEdgesOf(w.Done()));
}

SceneCharacter Placed(std::shared_ptr<const ShapeEdges> edges, const Affine& t, ColourTransform cx = {}) {
  SceneCharacter c;
  c.bounds = *EdgeBounds(*edges);
  c.edges = std::move(edges);
  c.transform = t;
  c.colour_transform = cx;
  return c;
}

Affine Move(double x_px, double y_px) { return Affine::Translate(x_px * 20, y_px * 20); }

TEST(ColourTransforms, ChannelsMultipliedAddedAndKeptInRange) {
  struct Case {
    const char* what;
    ColourTransform t;
    Colour in, want;
  };
  const Case cases[] = {
      {"identity", ColourTransform{}, {10, 20, 30, 40}, {10, 20, 30, 40}},
      {"halved", Cx({128, 128, 128, 128}, {0, 0, 0, 0}), {200, 101, 3, 255}, {100, 50, 1, 127}},
      {"added", Cx({256, 256, 256, 256}, {10, -10, 0, -55}), {100, 100, 100, 255}, {110, 90, 100, 200}},
      {"clamped above and below", Cx({512, 256, 256, 256}, {0, -300, 200, 0}), {200, 100, 100, 255},
       {255, 0, 255, 255}},
      {"a negative multiplier with an addition: inverted", Cx({-256, -256, -256, 256}, {255, 255, 255, 0}),
       {0, 100, 255, 255}, {255, 155, 0, 255}},
      {"alpha alone", Cx({256, 256, 256, 64}, {0, 0, 0, 0}), {1, 2, 3, 200}, {1, 2, 3, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TransformedColour(c.in, c.t), c.want);
  }
  EXPECT_TRUE(IsIdentity(ColourTransform{}));
  EXPECT_FALSE(IsIdentity(Cx({256, 256, 256, 255}, {0, 0, 0, 0})));
}

TEST(ColourTransforms, ComposedAsAppliedInTurn) {
  // Within range throughout, composing is applying one after the other.
  const ColourTransform inner = Cx({128, 256, 512, 256}, {20, -10, 0, -40});
  const ColourTransform outer = Cx({256, 128, 128, 128}, {-5, 30, 10, 0});
  const ColourTransform both = ComposedColourTransform(outer, inner);
  for (const Colour c : {Colour{10, 20, 30, 255}, Colour{100, 100, 100, 200}, Colour{64, 128, 100, 255}}) {
    const Colour in_turn = TransformedColour(TransformedColour(c, inner), outer);
    const Colour once = TransformedColour(c, both);
    EXPECT_NEAR(once.r, in_turn.r, 1);
    EXPECT_NEAR(once.g, in_turn.g, 1);
    EXPECT_NEAR(once.b, in_turn.b, 1);
    EXPECT_NEAR(once.a, in_turn.a, 1);
  }
  EXPECT_TRUE(IsIdentity(ComposedColourTransform(ColourTransform{}, ColourTransform{})));
}

TEST(ColourTransforms, EveryStyleColourAndABitmapCopy) {
  const ColourTransform halve_red_and_alpha = Cx({128, 256, 256, 128}, {0, 0, 0, 0});
  FillStyle gradient;
  gradient.type = FillType::kLinearGradient;
  gradient.gradient.records = {{0, {200, 10, 10, 255}}, {255, {100, 0, 0, 100}}};
  FillStyle bitmap;
  bitmap.type = FillType::kClippedBitmap;
  bitmap.bitmap_id = 7;
  LineStyle line = test::Line(40, {250, 0, 0, 255});
  LineStyle filled_line = test::Line(40, {});
  filled_line.fill = SolidFill(80, 80, 80);
  ShapeEdges edges;
  edges.layers.push_back({Fills({SolidFill(200, 100, 50, 255), gradient, bitmap}, {line, filled_line}), {}});
  TransformColours(edges, halve_red_and_alpha);
  const ShapeStyles& s = edges.layers[0].styles;
  EXPECT_EQ(s.fills[0].colour, (Colour{100, 100, 50, 127}));
  EXPECT_EQ(s.fills[1].gradient.records[0].colour, (Colour{100, 10, 10, 127}));
  EXPECT_EQ(s.fills[1].gradient.records[1].colour, (Colour{50, 0, 0, 50}));
  EXPECT_EQ(s.fills[2].bitmap_id, 7);
  EXPECT_EQ(s.lines[0].colour, (Colour{125, 0, 0, 127}));
  EXPECT_EQ(s.lines[1].fill->colour, (Colour{40, 80, 80, 127}));

  // A bitmap's pixels, premultiplied: taken out of it, transformed, put
  // back; the movie's own bitmap untouched.
  class One : public BitmapSource {
   public:
    const Bitmap* Find(std::uint16_t id) override { return id == 7 ? &bitmap : nullptr; }
    Bitmap bitmap{2, 1, {200, 100, 0, 200, 0, 0, 0, 0}};  // (255, 128, 0) at alpha 200; clear
  } source;
  ColourTransformedBitmaps transformed(&source, halve_red_and_alpha);
  const Bitmap* copy = transformed.Find(7);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(transformed.Find(7), copy);  // copied once
  EXPECT_EQ(transformed.Find(8), nullptr);
  // (128, 128, 0) straight at alpha 100, premultiplied.
  EXPECT_TRUE(Near(PixelAt(*copy, 0, 0), Rgba{50, 50, 0, 100}, 1));
  EXPECT_TRUE(Near(PixelAt(*copy, 1, 0), Rgba{0, 0, 0, 0}, 0));
  EXPECT_EQ(source.bitmap.rgba, (Bytes{200, 100, 0, 200, 0, 0, 0, 0}));
}

TEST(Canvas, ShapesCompositeSourceOver) {
  Canvas canvas(40, 20, 1 << 20);
  const Affine px = Affine::Scale(1 / 20.0, 1 / 20.0);
  canvas.Paint(*Box(Fills({SolidFill(255, 0, 0, 128)}), 0, 0, 30, 20), px, nullptr);
  canvas.Paint(*Box(Fills({SolidFill(0, 0, 255, 128)}), 10, 0, 40, 20), px, nullptr);
  const Bitmap& p = canvas.picture();
  EXPECT_TRUE(Near(PixelAt(p, 5, 10), Rgba{128, 0, 0, 128}, 1));
  // Blue over red: 128 of blue, half of the red below, alpha 128 + half of 128.
  EXPECT_TRUE(Near(PixelAt(p, 20, 10), Rgba{64, 0, 128, 192}, 1));
  EXPECT_TRUE(Near(PixelAt(p, 35, 10), Rgba{0, 0, 128, 128}, 1));
  EXPECT_THROW(Canvas(2000, 2000, 1000), PaintRefused);
}

TEST(SceneBounds, TheUnionOfTheCharactersTransformedBounds) {
  Scene scene;
  EXPECT_EQ(SceneBounds(scene), std::nullopt);
  // A curve's extent is where it turns, not its control point.
  ShapeWriter w(Fills({SolidFill(0, 0, 0)}));
  w.Change(Point{0, 0}, 0, 1).CurveTo({100, 200}, {200, 0}).LineTo({0, 0});
  const auto lens = std::make_shared<ShapeEdges>(ShapeEdgesOf(w.Done()));
  EXPECT_EQ(EdgeBounds(*lens), (TwipsRect{0, 200, 0, 100}));

  const auto square = Box(Fills({SolidFill(0, 0, 0)}), 0, 0, 10, 10);  // 200 twips a side
  scene.characters.push_back(Placed(square, Affine::Translate(-100, 50)));
  // Turned a quarter round (x' = -y, y' = x) and doubled, then moved.
  scene.characters.push_back(Placed(lens, Affine{0, 2, -2, 0, 1000, 1000}));
  // lens: x' = -2y + 1000 over 800..1000, y' = 2x + 1000 over 1000..1400.
  EXPECT_EQ(SceneBounds(scene), (TwipsRect{-100, 1000, 50, 1400}));
}

// Several characters in one document: two of one gradient-filled shape,
// one turned and squashed; a clipped bitmap through a colour transform; a
// shape through a transform that fades it; and strokes scaled up, down and
// not at all. rsvg-convert's drawing of the document against the painter's.
class SceneDrawn : public ::testing::Test {
 protected:
  void SetUp() override { QUARRIMO_NEED_RSVG(); }

  struct Pictures {
    Bitmap painted, rendered;
    std::string svg;
  };
  Pictures Draw(const Scene& scene, const TwipsRect& view, BitmapSource* bitmaps) {
    Pictures p;
    p.svg = SceneSvg(scene, view, bitmaps, 10);
    EXPECT_TRUE(test::WellFormedSvg(p.svg, ""));
    EXPECT_TRUE(test::IdsUnique(p.svg));
    const test::Picture r = test::Render(p.svg, dir_.path(), "scene" + std::to_string(++drawn_));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.warnings, "");
    p.rendered = test::Premultiplied(r);
    p.painted = PaintScene(scene, view, 1, bitmaps, 1 << 24);
    return p;
  }

  test::TempDir dir_{"quarrimo-scene-"};
  int drawn_ = 0;
};

TEST_F(SceneDrawn, CharactersUnderTheirTransformsAsThePainterPaintsThem) {
  FillStyle gradient;
  gradient.type = FillType::kRadialGradient;
  gradient.matrix = Matrix{.has_scale = true, .scale_x = 1 << 14, .scale_y = 1 << 14, .translate_x = T(20),
                           .translate_y = T(20)};  // a radius of 20 px about (20, 20)
  gradient.gradient.records = {{0, {255, 255, 0, 255}}, {255, {0, 80, 160, 255}}};
  const auto disc = Box(Fills({gradient}), 0, 0, 40, 40);

  FillStyle bitmap;
  bitmap.type = FillType::kNonSmoothedClippedBitmap;
  bitmap.bitmap_id = 3;
  // 100 twips, 5 px, a bitmap pixel.
  bitmap.matrix = Matrix{.has_scale = true, .scale_x = 100 << 16, .scale_y = 100 << 16};
  const auto tiles = Box(Fills({bitmap}), 0, 0, 30, 30);
  test::MapBitmaps bitmaps;
  Bitmap checks{2, 2, {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200, 0, 200}};
  bitmaps.Add(3, checks);

  Scene scene;
  scene.characters.push_back(Placed(disc, Move(5, 5)));
  scene.characters.push_back(Placed(disc, Affine{0.5, 0.5, -1, 1, 100 * 20.0, 10 * 20.0}));
  scene.characters.push_back(Placed(Box(Fills({SolidFill(0, 160, 0)}), 0, 0, 40, 20), Move(40, 30),
                                    Cx({256, 256, 256, 128}, {0, 0, 0, 0})));
  const TwipsRect view{0, T(160), 0, T(100)};
  const Pictures p = Draw(scene, view, &bitmaps);
  const test::Difference d = test::Compare(p.painted, p.rendered);
  EXPECT_LE(d.worst_inside, 3) << d;  // gradients through the players' table of 256 colours
  EXPECT_LE(d.mean, 1.0) << d;
  EXPECT_GE(d.inside_share, 0.6) << d;
  // The faded green alone, and over the first disc's opaque gradient.
  EXPECT_TRUE(Near(PixelAt(p.painted, 50, 45), Rgba{0, 80, 0, 128}, 1));
  EXPECT_EQ(PixelAt(p.painted, 42, 35).a, 255);

  // The bitmap's red made blue and half transparent, its clear pixels
  // left clear. rsvg-convert smooths every image, whatever the document
  // asks (see the SVG writer's tests): its pixels are taken at their middles
  // within 32.
  scene.characters = {Placed(tiles, Move(10, 60), Cx({0, 256, 0, 128}, {0, 0, 255, 0}))};
  const Pictures b = Draw(scene, view, &bitmaps);
  EXPECT_TRUE(Near(PixelAt(b.painted, 12, 62), Rgba{0, 0, 128, 128}, 1));  // bitmap pixel (0, 0), 5 × 5 px
  EXPECT_TRUE(Near(PixelAt(b.rendered, 12, 62), Rgba{0, 0, 128, 128}, 32));
  EXPECT_TRUE(Near(PixelAt(b.painted, 17, 62), Rgba{0, 0, 0, 0}, 1));  // (1, 0)
  EXPECT_TRUE(Near(PixelAt(b.rendered, 17, 62), Rgba{0, 0, 0, 0}, 32));
  // (1, 1), green at alpha 200: green kept, blue added, alpha halved.
  EXPECT_TRUE(Near(PixelAt(b.painted, 17, 67), Rgba{0, 100, 100, 100}, 1));
  EXPECT_TRUE(Near(PixelAt(b.rendered, 17, 67), Rgba{0, 100, 100, 100}, 32));
}

TEST_F(SceneDrawn, StrokesAsWideAsPlayersDrawThemAtTheCharactersScale) {
  // A horizontal line of each kind, 40 px long, placed at a scale; how wide
  // it is drawn is the sum of coverage across it.
  struct Case {
    const char* what;
    std::uint16_t width;  // twips
    bool no_scale;
    double scale;
    double want_px;
  };
  const Case cases[] = {
      {"2 px, scaled by 3", 40, false, 3, 6},
      {"a hairline scaled down stays a pixel", 0, false, 0.25, 1},
      {"4 px scaled down to 1", 80, false, 0.25, 1},
      {"a non-scaling 3 px line scaled up", 60, true, 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineStyle line = test::Line(c.width, {0, 0, 0, 255});
    line.stroke.no_h_scale = line.stroke.no_v_scale = c.no_scale;
    ShapeWriter w(Fills({}, {line}));
    w.Change(Point{0, 0}, std::nullopt, std::nullopt, 1).LineTo({T(40 / c.scale), 0});
    const auto edges = std::make_shared<ShapeEdges>(ShapeEdgesOf(w.Done()));
    SceneCharacter ch;
    ch.edges = edges;
    ch.bounds = TwipsRect{0, T(40 / c.scale), -T(10 / c.scale), T(10 / c.scale)};
    ch.transform = Affine::Translate(T(10), T(25)).After(Affine::Scale(c.scale, c.scale));
    Scene scene;
    scene.characters.push_back(ch);
    const Pictures p = Draw(scene, {0, T(60), 0, T(50)}, nullptr);
    for (const Bitmap* picture : {&p.painted, &p.rendered}) {
      double across = 0;
      for (std::uint32_t y = 0; y < 50; ++y) across += PixelAt(*picture, 30, y).a / 255.0;
      EXPECT_NEAR(across, c.want_px, 0.1 * c.want_px + 0.05) << (picture == &p.painted ? "painted" : "rendered");
    }
  }
}

}  // namespace
}  // namespace quarrimo
