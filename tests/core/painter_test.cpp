// SPDX-License-Identifier: GPL-3.0-or-later
// The painter, by what it paints: fills that meet along an edge leave no
// seam, solid colours with alpha and the order of layers and strokes, each
// kind of gradient with each spread at chosen points, bitmap fills clamped,
// repeated and smoothed, strokes from a hairline to thick ones with each cap
// and join, and the size limit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "painter_support.h"
#include "render/painter.h"

namespace quarrimo {
namespace {

using test::Joined;
using test::Layer;
using test::LineEdge;
using test::Line;
using test::Near;
using test::Outline;
using test::PaintAt;
using test::PixelOf;
using test::Px;
using test::Rectangle;
using test::Rgba;
using test::Shape1;
using test::SolidFill;

constexpr Colour kRed{255, 0, 0, 255};
constexpr Colour kGreen{0, 255, 0, 255};
constexpr Colour kBlue{0, 0, 255, 255};

// ---------------------------------------------------------------------------
// Fills

// A rectangle cut along a slanting diagonal into two triangles, one shape
// with the red fill on one side of the diagonal and the blue on the other.
// Every pixel of the rectangle is opaque, the diagonal's too. Painting the
// two triangles as shapes of their own, one over the other, is what leaves
// the seam: the diagonal's pixels are partly transparent there.
TEST(Painter, FillsMeetingAlongAnEdgeLeaveNoSeam) {
  constexpr std::uint16_t kA = 1, kB = 2;
  // Both triangles drawn clockwise on the screen: each fill on its edges' right.
  const std::vector<Edge> a_only = Outline({{2, 2}, {22, 2}, {22, 16}}, 0, kA);
  const std::vector<Edge> b_only = Outline({{2, 2}, {22, 16}, {2, 16}}, 0, kB);
  std::vector<Edge> both = {a_only[0], a_only[1], b_only[1], b_only[2]};
  // The diagonal once, from (22, 16) to (2, 2): A on its right, B on its left.
  both.push_back(test::StraightEdge(Px(22, 16), Px(2, 2), kB, kA));
  const std::vector<FillStyle> fills = {SolidFill(kRed), SolidFill(kBlue)};

  const Bitmap picture = PaintAt(Shape1(Layer(fills, {}, both)), 24, 18);
  int diagonal_pixels = 0;
  for (std::uint32_t y = 2; y < 16; ++y)
    for (std::uint32_t x = 2; x < 22; ++x) {
      const Rgba p = PixelOf(picture, x, y);
      EXPECT_EQ(p.a, 255) << "at " << x << ", " << y;
      if (p.r > 0 && p.b > 0) ++diagonal_pixels;  // shared by both fills
    }
  EXPECT_GE(diagonal_pixels, 20);
  EXPECT_EQ(PixelOf(picture, 1, 1), Rgba{});
  EXPECT_EQ(PixelOf(picture, 22, 2), Rgba{});

  // The naive way: each triangle alone, B composited over A.
  const Bitmap under = PaintAt(Shape1(Layer(fills, {}, a_only)), 24, 18);
  const Bitmap over = PaintAt(Shape1(Layer(fills, {}, b_only)), 24, 18);
  int seam_pixels = 0;
  for (std::uint32_t y = 2; y < 16; ++y)
    for (std::uint32_t x = 2; x < 22; ++x) {
      const int alpha = PixelOf(over, x, y).a + PixelOf(under, x, y).a * (255 - PixelOf(over, x, y).a) / 255;
      if (alpha < 250) ++seam_pixels;
    }
  EXPECT_GE(seam_pixels, 10);
}

TEST(Painter, AFillIsPaintedInsideItsEdgesOnWhicheverSideItIsStated) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> corners;
    std::uint16_t fill0, fill1;
    bool painted;
  };
  const std::vector<std::pair<double, double>> clockwise = {{4, 4}, {16, 4}, {16, 16}, {4, 16}};
  const std::vector<std::pair<double, double>> anticlockwise = {{4, 4}, {4, 16}, {16, 16}, {16, 4}};
  const Case cases[] = {
      {"clockwise, fill on the right", clockwise, 0, 1, true},
      {"clockwise, fill on the left", clockwise, 1, 0, true},
      {"anticlockwise, fill on the left", anticlockwise, 1, 0, true},
      {"anticlockwise, fill on the right", anticlockwise, 0, 1, true},
      {"the same fill on both sides bounds nothing", clockwise, 1, 1, false},
      {"an index past the fills is none", clockwise, 0, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bitmap picture =
        PaintAt(Shape1(Layer({SolidFill(kGreen)}, {}, Outline(c.corners, c.fill0, c.fill1))), 20, 20);
    EXPECT_EQ(PixelOf(picture, 10, 10), c.painted ? (Rgba{0, 255, 0, 255}) : Rgba{});
    EXPECT_EQ(PixelOf(picture, 2, 2), Rgba{});
  }
}

TEST(Painter, EvenOddUnlessTheShapeAsksForNonZero) {
  // Two squares drawn the same way round, one inside the other, one fill.
  const std::vector<Edge> edges = Joined({Rectangle(2, 2, 18, 18, 1), Rectangle(6, 6, 14, 14, 1)});
  const ShapeEdges shape = Shape1(Layer({SolidFill(kBlue)}, {}, edges));
  EXPECT_EQ(PixelOf(PaintAt(shape, 20, 20), 10, 10), Rgba{});
  EXPECT_EQ(PixelOf(PaintAt(shape, 20, 20, test::kScale1, nullptr, true), 10, 10), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(PixelOf(PaintAt(shape, 20, 20), 4, 4), (Rgba{0, 0, 255, 255}));
}

// Colours with alpha are premultiplied in the picture; layers are painted
// in order, each its fills and then its strokes, the strokes by line style.
TEST(Painter, SolidColoursLayersAndStrokesInOrder) {
  const Colour half_blue{0, 0, 255, 128};
  ShapeEdges shape;
  // Layer 1: a red square, a green stroke 2 pixels wide down its right side,
  // and two crossing strokes: line 3 (blue), stated before line 2 (red), is
  // painted after it.
  shape.layers.push_back(Layer({SolidFill(kRed)}, {Line(40, kGreen), Line(40, kRed), Line(40, kBlue)},
                               Joined({Rectangle(0, 0, 10, 10, 1),
                                       {LineEdge(Px(10, 0), Px(10, 10), 1),
                                        LineEdge(Px(30, 0), Px(30, 10), 3),
                                        LineEdge(Px(25, 5), Px(35, 5), 2)}})));
  // Layer 2: half-transparent blue over part of it.
  shape.layers.push_back(Layer({SolidFill(half_blue)}, {}, Rectangle(5, 5, 15, 15, 1)));
  Bitmap picture = PaintAt(shape, 40, 20);

  EXPECT_TRUE(Near(PixelOf(picture, 2, 2), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(Near(PixelOf(picture, 9, 2), {0, 255, 0, 255}, 0)) << "the stroke over its layer's fill";
  EXPECT_TRUE(Near(PixelOf(picture, 7, 7), {127, 0, 128, 255}, 1)) << "half blue over red";
  EXPECT_TRUE(Near(PixelOf(picture, 10, 7), {0, 127, 128, 255}, 1)) << "half blue over the first layer's stroke";
  EXPECT_TRUE(Near(PixelOf(picture, 12, 12), {0, 0, 128, 128}, 1)) << "premultiplied";
  EXPECT_TRUE(Near(PixelOf(picture, 29, 4), {0, 0, 255, 255}, 0)) << "line 3 over line 2";
  EXPECT_EQ(PixelOf(picture, 20, 17), Rgba{});

  ToStraightAlpha(picture);
  EXPECT_TRUE(Near(PixelOf(picture, 12, 12), {0, 0, 255, 128}, 1));
  EXPECT_TRUE(Near(PixelOf(picture, 7, 7), {127, 0, 128, 255}, 1));
}

// Straight alpha pixel by pixel, c × 255 / a rounded, whatever the opaque
// pixels around: opaque pairs are passed over whole, so a pair half opaque,
// a transparent pixel (its colour gone) and an odd last pixel are among them.
TEST(Painter, StraightAlphaOfEveryPixel) {
  const std::vector<Rgba> premultiplied = {{10, 20, 30, 255}, {40, 50, 60, 255}, {64, 0, 128, 128}, {1, 2, 3, 255},
                                           {9, 9, 9, 0},      {255, 0, 7, 255},  {0, 0, 255, 255},  {3, 5, 1, 255},
                                           {20, 10, 0, 40}};
  Bitmap picture{static_cast<std::uint32_t>(premultiplied.size()), 1, {}};
  for (const Rgba& p : premultiplied)
    for (const int c : {p.r, p.g, p.b, p.a}) picture.rgba.push_back(static_cast<std::uint8_t>(c));
  ToStraightAlpha(picture);
  for (std::uint32_t x = 0; x < picture.width; ++x) {
    const Rgba p = premultiplied[x];
    const auto straight = [&](int c) { return p.a == 0 ? 0 : std::min(255, (c * 255 + p.a / 2) / p.a); };
    EXPECT_EQ(PixelOf(picture, x, 0), (Rgba{straight(p.r), straight(p.g), straight(p.b), p.a})) << x;
  }
}

// A circle of four curves with a radius of a million pixels, and a picture
// of 100 on its outline where the first curve is halfway, at
// (-750000, -750000) from its centre: there the outline is a straight line
// at 45 degrees through the picture's centre, the inside towards the
// bottom right. A picture wholly inside the circle is wholly painted.
TEST(Painter, ShapesFarLargerThanThePicture) {
  constexpr double kR = 1e6;
  const auto curve = [](double x0, double y0, double cx, double cy, double x1, double y1) {
    Edge e = test::StraightEdge(Px(x0, y0), Px(x1, y1), 0, 1, 1);
    e.control = Px(cx, cy);
    return e;
  };
  const ShapeEdges circle = Shape1(Layer({SolidFill(kBlue)}, {Line(200, kRed)},
                                         {curve(-kR, 0, -kR, -kR, 0, -kR), curve(0, -kR, kR, -kR, kR, 0),
                                          curve(kR, 0, kR, kR, 0, kR), curve(0, kR, -kR, kR, -kR, 0)}));
  const Affine on_outline = Affine::Translate(50 + 0.75 * kR, 50 + 0.75 * kR).After(test::kScale1);
  const Bitmap edge = PaintAt(circle, 100, 100, on_outline);
  EXPECT_EQ(PixelOf(edge, 80, 80), (Rgba{0, 0, 255, 255})) << "inside";
  EXPECT_EQ(PixelOf(edge, 20, 20), Rgba{}) << "outside";
  EXPECT_EQ(PixelOf(edge, 59, 40), (Rgba{255, 0, 0, 255})) << "on the outline, its stroke";
  EXPECT_EQ(PixelOf(edge, 64, 44).a, 255);
  EXPECT_EQ(PixelOf(edge, 64, 44).r, 0) << "past the stroke's 5 pixels, the fill";
  const Bitmap inside = PaintAt(circle, 100, 100, Affine::Translate(50, 50).After(test::kScale1));
  for (const auto& [x, y] : {std::pair{0u, 0u}, {99u, 0u}, {50u, 50u}, {0u, 99u}, {99u, 99u}})
    EXPECT_EQ(PixelOf(inside, x, y), (Rgba{0, 0, 255, 255})) << "at " << x << ", " << y;
}

// ---------------------------------------------------------------------------
// Gradients

// A gradient fill whose square maps onto x from 100 to 300 pixels and y
// from -70 to 130 (centred at 200, 30), over a shape covering the picture.
constexpr int kGradientWidth = 400, kGradientHeight = 60;

FillStyle GradientFill(FillType type, std::vector<GradientRecord> records,
                       std::optional<SpreadMode> spread = SpreadMode::kPad,
                       InterpolationMode interpolation = InterpolationMode::kNormalRgb, std::int16_t focal = 0) {
  FillStyle fill;
  fill.type = type;
  // 200 pixels (4000 twips) for the square's 32768 units.
  fill.matrix = Matrix{.has_scale = true, .scale_x = 8000, .scale_y = 8000, .translate_x = 4000, .translate_y = 600};
  fill.gradient.spread = spread;
  fill.gradient.interpolation = interpolation;
  fill.gradient.records = std::move(records);
  fill.gradient.focal_point = focal;
  return fill;
}

Bitmap PaintGradient(const FillStyle& fill) {
  return PaintAt(Shape1(Layer({fill}, {}, Rectangle(0, 0, kGradientWidth, kGradientHeight, 1))), kGradientWidth,
                 kGradientHeight);
}

// Red to blue at t across the ratios (0 to 1), as 256 steps.
Rgba RedToBlue(double t) {
  const double step = std::round(std::clamp(t, 0.0, 1.0) * 255) / 255;
  return {static_cast<int>(std::lround(255 * (1 - step))), 0, static_cast<int>(std::lround(255 * step)), 255};
}

TEST(Painter, GradientsOfEachKindAndSpreadAtChosenPoints) {
  const std::vector<GradientRecord> red_to_blue = {{0, kRed}, {255, kBlue}};
  // Linear: t = (x + 0.5 - 100) / 200 at pixel x. Radial: the distance of the
  // pixel's centre from (200, 30), over 100. Focal, its focal point at
  // (250, 30): along the ray from there through the pixel, how far it is
  // to the circle of radius 100.
  const auto linear = [](int x) { return (x + 0.5 - 100) / 200; };
  const auto radial = [](int x) { return std::hypot(x + 0.5 - 200, 0.5) / 100; };
  struct Probe {
    int x;
    double t;  // once spread
  };
  struct Case {
    const char* name;
    FillType type;
    std::optional<SpreadMode> spread;
    std::int16_t focal;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      {"linear, pad",
       FillType::kLinearGradient,
       SpreadMode::kPad,
       0,
       {{50, 0}, {150, linear(150)}, {200, linear(200)}, {299, linear(299)}, {350, 1}}},
      {"linear, reflect",
       FillType::kLinearGradient,
       SpreadMode::kReflect,
       0,
       {{50, -linear(50)}, {200, linear(200)}, {350, 2 - linear(350)}}},
      {"linear, repeat",
       FillType::kLinearGradient,
       SpreadMode::kRepeat,
       0,
       {{50, 1 + linear(50)}, {200, linear(200)}, {350, linear(350) - 1}}},
      {"linear, a reserved spread pads", FillType::kLinearGradient, std::nullopt, 0, {{50, 0}, {350, 1}}},
      {"radial, pad",
       FillType::kRadialGradient,
       SpreadMode::kPad,
       0,
       {{200, radial(200)}, {250, radial(250)}, {150, radial(150)}, {350, 1}}},
      {"radial, reflect",
       FillType::kRadialGradient,
       SpreadMode::kReflect,
       0,
       {{250, radial(250)}, {350, 2 - radial(350)}}},
      {"radial, repeat",
       FillType::kRadialGradient,
       SpreadMode::kRepeat,
       0,
       {{250, radial(250)}, {350, radial(350) - 1}}},
      // 0.5 in 8.8: the focal point halfway to the circle's right.
      {"focal, pad",
       FillType::kFocalRadialGradient,
       SpreadMode::kPad,
       128,
       {{250, 0.0}, {275, (275.5 - 250) / 50}, {175, (250 - 175.5) / 150}, {350, 1}}},
      {"focal, repeat", FillType::kFocalRadialGradient, SpreadMode::kRepeat, 128, {{275, (275.5 - 250) / 50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bitmap picture =
        PaintGradient(GradientFill(c.type, red_to_blue, c.spread, InterpolationMode::kNormalRgb, c.focal));
    for (const Probe& probe : c.probes) {
      SCOPED_TRACE(::testing::Message() << "x " << probe.x);
      // The table's 256 steps, and rounding.
      EXPECT_TRUE(Near(PixelOf(picture, static_cast<std::uint32_t>(probe.x), 30), RedToBlue(probe.t), 3));
    }
  }
}

TEST(Painter, GradientColourTables) {
  constexpr Colour kClearRed{255, 0, 0, 0};
  struct Probe {
    int x;
    Rgba want;
  };
  struct Case {
    const char* name;
    std::vector<GradientRecord> records;
    InterpolationMode interpolation;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      // Halfway from red to green in linear light: 0.5 each, 188 in sRGB;
      // interpolating the stored values would give 128.
      {"linear RGB", {{0, kRed}, {255, kGreen}}, InterpolationMode::kLinearRgb, {{200, {188, 188, 0, 255}}}},
      {"normal RGB", {{0, kRed}, {255, kGreen}}, InterpolationMode::kNormalRgb, {{200, {127, 128, 0, 255}}}},
      // Two records of one ratio: a hard stop at ratio 128 (x 200).
      {"equal ratios",
       {{0, kRed}, {128, kRed}, {128, kBlue}, {255, kBlue}},
       InterpolationMode::kNormalRgb,
       {{190, {255, 0, 0, 255}}, {198, {255, 0, 0, 255}}, {203, {0, 0, 255, 255}}, {212, {0, 0, 255, 255}}}},
      {"before the first ratio and after the last, their colours",
       {{64, kRed}, {192, kGreen}},
       InterpolationMode::kNormalRgb,
       {{120, {255, 0, 0, 255}}, {280, {0, 255, 0, 255}}, {200, {127, 128, 0, 255}}}},
      {"alpha, premultiplied", {{0, kClearRed}, {255, kRed}}, InterpolationMode::kNormalRgb, {{200, {128, 0, 0, 128}}}},
      {"one record, everywhere", {{100, kGreen}}, InterpolationMode::kNormalRgb,
       {{10, {0, 255, 0, 255}}, {390, {0, 255, 0, 255}}}},
      {"no records: opaque black", {}, InterpolationMode::kNormalRgb, {{10, {0, 0, 0, 255}}, {200, {0, 0, 0, 255}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bitmap picture =
        PaintGradient(GradientFill(FillType::kLinearGradient, c.records, SpreadMode::kPad, c.interpolation));
    for (const Probe& probe : c.probes) {
      SCOPED_TRACE(::testing::Message() << "x " << probe.x);
      EXPECT_TRUE(Near(PixelOf(picture, static_cast<std::uint32_t>(probe.x), 30), probe.want, 2));
    }
  }
}

// ---------------------------------------------------------------------------
// Bitmaps

// Four pixels: red, green / blue, half-transparent white (premultiplied).
Bitmap FourPixels() {
  return Bitmap{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 128, 128, 128, 128}};
}

// The bitmap's pixels 10 screen pixels wide each, from (10, 10.5) to
// (30, 30.5) (pixel row 15's centre is the centre of the bitmap's first
// row), filling a square from 0 to 50.
Bitmap PaintBitmap(FillType type, std::uint16_t id = 7) {
  test::MapBitmaps bitmaps;
  bitmaps.Add(7, FourPixels());
  FillStyle fill;
  fill.type = type;
  fill.bitmap_id = id;
  // One bitmap pixel is one twip before the matrix: 200 makes it 10 pixels.
  fill.matrix =
      Matrix{.has_scale = true, .scale_x = 200 << 16, .scale_y = 200 << 16, .translate_x = 200, .translate_y = 210};
  return PaintAt(Shape1(Layer({fill}, {}, Rectangle(0, 0, 50, 50, 1))), 50, 50, test::kScale1, &bitmaps);
}

TEST(Painter, BitmapFillsClampedRepeatedAndSmoothed) {
  const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{128, 128, 128, 128};
  struct Probe {
    std::uint32_t x, y;
    Rgba want;
  };
  struct Case {
    const char* name;
    FillType type;
    std::vector<Probe> probes;
  };
  // Between the centres of the red and the green pixel: at x 19 the screen
  // pixel's centre is 0.45 of the way from red to green, at 20 0.55; at 30,
  // 0.55 of the way from green to the next tile's red.
  const Rgba red_green{140, 115, 0, 255}, green_red{115, 140, 0, 255};
  const Case cases[] = {
      {"clipped: the edge pixels go on past the bitmap",
       FillType::kNonSmoothedClippedBitmap,
       {{15, 15, red}, {25, 15, green}, {15, 25, blue}, {25, 25, white},
        {3, 15, red}, {45, 12, green}, {12, 47, blue}, {46, 46, white}, {2, 2, red}}},
      {"repeated: the bitmap tiles",
       FillType::kNonSmoothedRepeatingBitmap,
       {{15, 15, red}, {35, 15, red}, {45, 15, green}, {5, 15, green}, {5, 5, white}, {35, 45, blue}}},
      {"not smoothed: the nearest pixel", FillType::kNonSmoothedClippedBitmap, {{19, 15, red}, {20, 15, green}}},
      {"smoothed: between the pixels", FillType::kClippedBitmap,
       {{19, 15, red_green}, {20, 15, green_red}, {14, 15, red}, {30, 15, green}}},
      {"smoothed and repeated: across the tiles' seam too", FillType::kRepeatingBitmap,
       {{20, 15, green_red}, {30, 15, red_green}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bitmap picture = PaintBitmap(c.type);
    for (const Probe& probe : c.probes) {
      SCOPED_TRACE(::testing::Message() << "at " << probe.x << ", " << probe.y);
      EXPECT_TRUE(Near(PixelOf(picture, probe.x, probe.y), probe.want, 3));
    }
  }
  // A bitmap the movie does not have.
  const Bitmap missing = PaintBitmap(FillType::kClippedBitmap, 8);
  EXPECT_EQ(PixelOf(missing, 20, 20), red);
  EXPECT_EQ(PixelOf(missing, 45, 5), red);
}

// ---------------------------------------------------------------------------
// Strokes

// How many pixels thick a stroke is down column x: its coverage summed.
double Thickness(const Bitmap& picture, std::uint32_t x) {
  double sum = 0;
  for (std::uint32_t y = 0; y < picture.height; ++y) sum += PixelOf(picture, x, y).a / 255.0;
  return sum;
}

TEST(Painter, HairlinesAreOnePixelWide) {
  struct Case {
    const char* name;
    std::uint16_t width;
    Affine t;
    Point from, to;
  };
  // Each along the middle of pixel row 10, from x 5 to 35.
  const Case cases[] = {
      {"width 0", 0, test::kScale1, Px(5, 10.5), Px(35, 10.5)},
      {"half a pixel", 10, test::kScale1, Px(5, 10.5), Px(35, 10.5)},
      {"width 0, the shape scaled 4 times", 0, Affine{0.2, 0, 0, 0.2, 0, 0.5}, {25, 50}, {175, 50}},
      {"a twip, the shape scaled 4 times", 1, Affine{0.2, 0, 0, 0.2, 0, 0.5}, {25, 50}, {175, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bitmap picture =
        PaintAt(Shape1(Layer({}, {Line(c.width, kBlue)}, {LineEdge(c.from, c.to, 1)})), 40, 20, c.t);
    EXPECT_EQ(PixelOf(picture, 20, 10), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(PixelOf(picture, 20, 9), Rgba{});
    EXPECT_EQ(PixelOf(picture, 20, 11), Rgba{});
    EXPECT_NEAR(Thickness(picture, 20), 1.0, 0.01);
  }
}

TEST(Painter, StrokeWidthsScaleWithTheShapeUnlessTheyMayNot) {
  struct Case {
    const char* name;
    bool no_h_scale, no_v_scale;
    Affine t;
    double thickness;  // pixels
  };
  // 80 twips, 4 pixels at scale 1; the shape twice as wide.
  const Affine wide = Affine::Scale(2 / kTwipsPerPixel, 1 / kTwipsPerPixel);
  const Case cases[] = {
      {"scale 1", false, false, test::kScale1, 4},
      {"scaled 3 times", false, false, Affine::Scale(3 / kTwipsPerPixel, 3 / kTwipsPerPixel), 12},
      {"twice as wide: by the mean scale", false, false, wide, 4 * std::sqrt(2.0)},
      {"twice as wide, no horizontal scaling", true, false, wide, 4},
      {"twice as wide, no vertical scaling", false, true, wide, 8},
      {"scaled 3 times, neither", true, true, Affine::Scale(3 / kTwipsPerPixel, 3 / kTwipsPerPixel), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StrokeStyle stroke{.start_cap = CapStyle::kNone, .end_cap = CapStyle::kNone, .no_h_scale = c.no_h_scale,
                             .no_v_scale = c.no_v_scale};
    // Horizontal, at y 20 pixels once transformed.
    const double sy = c.t.d;
    const Point from{static_cast<std::int32_t>(std::lround(2 / c.t.a)),
                     static_cast<std::int32_t>(std::lround(20 / sy))};
    const Point to{static_cast<std::int32_t>(std::lround(38 / c.t.a)), from.y};
    const Bitmap picture =
        PaintAt(Shape1(Layer({}, {Line(80, kRed, stroke)}, {LineEdge(from, to, 1)})), 40, 40, c.t);
    EXPECT_NEAR(Thickness(picture, 20), c.thickness, 0.05);
  }
}

// A line 12 pixels wide from (20, 20) to (60, 20). Just past each end, on
// its axis, every cap but none covers a pixel; at a corner of the line's
// end, only the square cap does.
TEST(Painter, StrokeCaps) {
  struct Case {
    const char* name;
    CapStyle start, end;
  };
  const Case cases[] = {
      {"none", CapStyle::kNone, CapStyle::kNone},
      {"round", CapStyle::kRound, CapStyle::kRound},
      {"square", CapStyle::kSquare, CapStyle::kSquare},
      {"round, then square", CapStyle::kRound, CapStyle::kSquare},
      {"square, then none", CapStyle::kSquare, CapStyle::kNone},
      {"none, then round", CapStyle::kNone, CapStyle::kRound},
  };
  const auto expect_end = [](const Bitmap& picture, CapStyle cap, std::uint32_t axis_x, std::uint32_t corner_x,
                             std::uint32_t corner_y) {
    const int on_axis = PixelOf(picture, axis_x, 20).a, at_corner = PixelOf(picture, corner_x, corner_y).a;
    if (cap == CapStyle::kNone) {
      EXPECT_EQ(on_axis, 0);
    } else {
      EXPECT_GE(on_axis, 250);
    }
    if (cap == CapStyle::kSquare) {
      EXPECT_GE(at_corner, 250);
    } else {
      EXPECT_EQ(at_corner, 0);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StrokeStyle stroke{.start_cap = c.start, .end_cap = c.end};
    const Bitmap picture = PaintAt(
        Shape1(Layer({}, {Line(240, kGreen, stroke)}, {LineEdge(Px(20, 20), Px(60, 20), 1)})), 80, 40);
    {
      SCOPED_TRACE("start");
      expect_end(picture, c.start, 15, 14, 14);
    }
    {
      SCOPED_TRACE("end");
      expect_end(picture, c.end, 64, 65, 25);
    }
    // Inside the line, where a cap reaches back over it too.
    for (const std::uint32_t x : {20u, 22u, 40u, 57u, 59u}) {
      EXPECT_EQ(PixelOf(picture, x, 20), (Rgba{0, 255, 0, 255})) << "at " << x;
      EXPECT_EQ(PixelOf(picture, x, 15), (Rgba{0, 255, 0, 255})) << "at " << x;
    }
    EXPECT_EQ(PixelOf(picture, 40, 14), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(PixelOf(picture, 40, 13), Rgba{});
  }
}

// A right angle, 12 pixels wide, turning at (60, 60) from east to north.
// Its outer corner, to the south-east: a miter fills the square from 60 to
// 66 to its tip, a bevel stops at the chord from (66, 60) to (60, 66), a
// round join at the circle of radius 6 between them.
TEST(Painter, StrokeJoins) {
  struct Case {
    const char* name;
    JoinStyle join;
    std::uint16_t miter_limit;  // 8.8
    int near_chord;             // pixel (63, 63), just outside the chord
    int past_circle;            // pixel (64, 64), across the circle
    int tip;                    // pixel (65, 65), the miter's tip
  };
  constexpr int kFull = 255, kPartly = -1;
  const Case cases[] = {
      {"miter", JoinStyle::kMiter, 3 << 8, kFull, kFull, kFull},
      // A limit of 1 cuts the miter at 6 pixels from the corner (x + y = 128.5).
      {"miter past its limit", JoinStyle::kMiter, 1 << 8, kFull, kPartly, 0},
      {"round", JoinStyle::kRound, 0, kFull, kPartly, 0},
      {"bevel", JoinStyle::kBevel, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StrokeStyle stroke{.start_cap = CapStyle::kNone, .join = c.join, .end_cap = CapStyle::kNone,
                             .miter_limit = c.miter_limit};
    const std::vector<Edge> edges = Outline({{20, 60}, {60, 60}, {60, 20}}, 0, 0, 1, false);
    const Bitmap picture = PaintAt(Shape1(Layer({}, {Line(240, kBlue, stroke)}, edges)), 80, 80);
    const auto expect = [&](std::uint32_t at, int want) {
      SCOPED_TRACE(::testing::Message() << "pixel " << at << ", " << at);
      const int alpha = PixelOf(picture, at, at).a;
      if (want == kPartly) {
        EXPECT_GT(alpha, 5);
        EXPECT_LT(alpha, 250);
      } else if (want == kFull) {
        EXPECT_GE(alpha, 250);
      } else {
        EXPECT_LE(alpha, 5);
      }
    };
    expect(63, c.near_chord);
    expect(64, c.past_circle);
    expect(65, c.tip);
    EXPECT_EQ(PixelOf(picture, 58, 58), (Rgba{0, 0, 255, 255}));
  }
}

// A square stroked from its top left corner round to it again: the corner
// where it closes is joined like the others, unless the style says the
// stroke is not to be closed, when its two ends are capped there.
TEST(Painter, ClosedStrokesJoinWhereTheyClose) {
  for (const bool no_close : {false, true}) {
    SCOPED_TRACE(no_close ? "not closed" : "closed");
    const StrokeStyle stroke{.start_cap = CapStyle::kNone, .join = JoinStyle::kMiter, .end_cap = CapStyle::kNone,
                             .miter_limit = 3 << 8, .no_close = no_close};
    const std::vector<Edge> edges = Outline({{10, 10}, {30, 10}, {30, 30}, {10, 30}}, 0, 0, 1);
    const Bitmap picture = PaintAt(Shape1(Layer({}, {Line(120, kRed, stroke)}, edges)), 40, 40);
    EXPECT_EQ(PixelOf(picture, 31, 31).a, 255) << "a corner on the way";
    EXPECT_EQ(PixelOf(picture, 7, 7).a, no_close ? 0 : 255) << "where it closes";
  }
}

TEST(Painter, ALineOfNoLengthIsADotOfItsCap) {
  for (const CapStyle cap : {CapStyle::kRound, CapStyle::kSquare, CapStyle::kNone}) {
    SCOPED_TRACE(static_cast<int>(cap));
    const StrokeStyle stroke{.start_cap = cap, .end_cap = cap};
    const Bitmap picture = PaintAt(
        Shape1(Layer({}, {Line(240, kRed, stroke)}, {LineEdge(Px(20, 20), Px(20, 20), 1)})), 40, 40);
    EXPECT_EQ(PixelOf(picture, 20, 20).a, cap == CapStyle::kNone ? 0 : 255);
    EXPECT_EQ(PixelOf(picture, 14, 14).a, cap == CapStyle::kSquare ? 255 : 0);
  }
}

TEST(Painter, AStrokePaintedWithAFill) {
  FillStyle gradient = GradientFill(FillType::kLinearGradient, {{0, kRed}, {255, kBlue}});
  LineStyle line = Line(200, kGreen, StrokeStyle{.start_cap = CapStyle::kNone, .end_cap = CapStyle::kNone});
  line.fill = gradient;
  const Bitmap picture = PaintAt(
      Shape1(Layer({}, {line}, {LineEdge(Px(50, 30), Px(350, 30), 1)})), kGradientWidth, kGradientHeight);
  EXPECT_TRUE(Near(PixelOf(picture, 80, 30), RedToBlue(0), 3));
  EXPECT_TRUE(Near(PixelOf(picture, 200, 32), RedToBlue((200.5 - 100) / 200), 3));
  EXPECT_TRUE(Near(PixelOf(picture, 320, 28), RedToBlue(1), 3));
  EXPECT_EQ(PixelOf(picture, 200, 40), Rgba{});
}

// ---------------------------------------------------------------------------

TEST(Painter, PicturesBeyondTheLimitAreRefused) {
  EXPECT_EQ(PaintBytes(3, 5), 60u);
  EXPECT_EQ(PaintBytes(65535, 65535), std::uint64_t{65535} * 65535 * 4);
  const ShapeEdges shape = Shape1(Layer({SolidFill(kRed)}, {}, Rectangle(0, 0, 4, 4, 1)));
  const Bitmap exact = PaintShape(shape, test::kScale1, 4, 5, nullptr, PaintOptions{.max_pixels = 20});
  EXPECT_EQ(exact.rgba.size(), 80u);
  EXPECT_EQ(PixelOf(exact, 1, 1), (Rgba{255, 0, 0, 255}));
  try {
    PaintShape(shape, test::kScale1, 5, 5, nullptr, PaintOptions{.max_pixels = 20});
    ADD_FAILURE() << "25 pixels painted under a limit of 20";
  } catch (const PaintRefused& e) {
    EXPECT_EQ(e.pixels(), 25u);
    EXPECT_EQ(e.most(), 20u);
  }
  EXPECT_THROW(PaintShape(shape, test::kScale1, kPaintMostSide + 1, 1, nullptr, PaintOptions{.max_pixels = ~0ull}),
               PaintRefused);
  const Bitmap empty = PaintShape(shape, test::kScale1, 0, 7, nullptr, PaintOptions{.max_pixels = 20});
  EXPECT_TRUE(empty.rgba.empty());
}

}  // namespace
}  // namespace quarrimo
