// SPDX-License-Identifier: GPL-3.0-or-later
// Shapes as SVG documents, read by expat and drawn by rsvg-convert, their
// pixels checked where the answer is known: a square's inside and outside
// whichever side its fill is drawn on, a hole, two fills meeting, solid
// colours with alpha, gradients at their ends and middles (sRGB and linear
// light, hard stops, each spread, focal points), bitmap fills repeating,
// clamped, smoothed or not, a missing bitmap, strokes with their widths and
// caps, and a morph shape at its ratios. The numbers of the document are
// checked as text once: the exact decimals of twips.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "render/shape_edges.h"
#include "render/shape_paths.h"
#include "render/svg_writer.h"
#include "render_support.h"
#include "temp_dir.h"

namespace quarrimo {
namespace {

using test::Near;
using test::Picture;
using test::Rgba;
using test::ShapeWriter;
using test::SolidFill;

constexpr std::int32_t T(double px) { return static_cast<std::int32_t>(px * 20); }

// Tolerances: rsvg-convert's antialiasing leaves a pixel well inside a
// path exact; gradients are sampled at pixel centres and rounded, through
// cairo's own gradient table, so within 3 of the exact colour.
constexpr int kExact = 1;
constexpr int kGradient = 3;
constexpr int kSmoothed = 32;  // see BitmapFills

const Rgba kClear{0, 0, 0, 0};
const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

class Bitmaps : public BitmapSource {
 public:
  const Bitmap* Find(std::uint16_t id) override {
    const auto it = bitmaps.find(id);
    return it == bitmaps.end() ? nullptr : &it->second;
  }
  std::map<std::uint16_t, Bitmap> bitmaps;
};

class SvgPictures : public ::testing::Test {
 protected:
  // A 100 × 100 pixel picture of `shape`, bounds from (-10, -10) px, so
  // that a point (x, y) of the shape is the picture's pixel (x + 10, y + 10).
  Picture Draw(const Shape& shape, SvgOptions options = {}, BitmapSource* bitmaps = nullptr) {
    return Draw(ShapePathsOf(ShapeEdgesOf(shape)), options, bitmaps);
  }
  Picture Draw(const ShapePaths& paths, SvgOptions options = {}, BitmapSource* bitmaps = nullptr) {
    const std::string svg = ShapeSvg(paths, kBounds, bitmaps, options);
    EXPECT_TRUE(test::WellFormedSvg(svg, "-10 -10 100 100"));
    last_svg_ = svg;
    Picture p = test::Render(svg, dir_.path(), "shape" + std::to_string(++drawn_));
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.warnings, "");
    EXPECT_EQ(p.width, 100u);
    EXPECT_EQ(p.height, 100u);
    if (!p.error.empty()) p = Picture{100, 100, std::vector<std::uint8_t>(100 * 100 * 4, 0), p.error, {}};
    return p;
  }
  // The pixel whose centre is the shape's point (x + 0.5, y + 0.5).
  static Rgba At(const Picture& p, int x, int y) { return p.At(x + 10, y + 10); }

  void SetUp() override { QUARRIMO_NEED_RSVG(); }

  static constexpr TwipsRect kBounds{T(-10), T(90), T(-10), T(90)};
  test::TempDir dir_{"quarrimo-svg-"};
  int drawn_ = 0;
  std::string last_svg_;
};

ShapeStyles Fills(std::initializer_list<FillStyle> fills) {
  ShapeStyles s;
  s.fills = fills;
  return s;
}

// The square (20, 20)-(60, 60) px, clockwise on the screen.
ShapeWriter& Square(ShapeWriter& w, double x0 = 20, double y0 = 20, double x1 = 60, double y1 = 60) {
  return w.Polygon({{T(x0), T(y0)}, {T(x1), T(y0)}, {T(x1), T(y1)}, {T(x0), T(y1)}});
}

TEST_F(SvgPictures, ASquareWhicheverSideItsFillIsOn) {
  for (const bool non_zero : {false, true}) {
    SCOPED_TRACE(non_zero ? "non-zero" : "even-odd");
    ShapeWriter right(Fills({SolidFill(255, 0, 0)}));
    right.Change(std::nullopt, 0, 1);
    const Picture a = Draw(Square(right).Done(), {.non_zero_winding = non_zero});
    // The same square drawn the other way round, its fill on the left.
    ShapeWriter left(Fills({SolidFill(255, 0, 0)}));
    left.Change(std::nullopt, 1, 0).Polygon({{T(20), T(20)}, {T(20), T(60)}, {T(60), T(60)}, {T(60), T(20)}});
    const Picture b = Draw(left.Done(), {.non_zero_winding = non_zero});
    for (const Picture* p : {&a, &b}) {
      EXPECT_TRUE(Near(At(*p, 40, 40), kRed, kExact));
      EXPECT_TRUE(Near(At(*p, 20, 20), kRed, kExact));  // the first pixel inside
      EXPECT_TRUE(Near(At(*p, 59, 59), kRed, kExact));  // the last
      EXPECT_TRUE(Near(At(*p, 19, 40), kClear, kExact));
      EXPECT_TRUE(Near(At(*p, 60, 40), kClear, kExact));
      EXPECT_TRUE(Near(At(*p, -10, -10), kClear, kExact));
    }
  }
}

TEST_F(SvgPictures, AHoleIsClearUnderEitherRule) {
  for (const bool non_zero : {false, true}) {
    SCOPED_TRACE(non_zero ? "non-zero" : "even-odd");
    ShapeWriter w(Fills({SolidFill(255, 0, 0)}));
    w.Change(std::nullopt, 0, 1);
    Square(w, 0, 0, 80, 80);
    w.Change(std::nullopt, 1, 0);  // the hole clockwise too, with the fill outside it
    Square(w, 20, 20, 60, 60);
    const Picture p = Draw(w.Done(), {.non_zero_winding = non_zero});
    EXPECT_TRUE(Near(At(p, 10, 10), kRed, kExact));
    EXPECT_TRUE(Near(At(p, 40, 40), kClear, kExact));
    EXPECT_TRUE(Near(At(p, 70, 40), kRed, kExact));
  }
}

TEST_F(SvgPictures, TwoFillsOnTheTwoSidesOfAnEdge) {
  // Drawn down the middle: fill1 (red) on its right is the west.
  ShapeWriter w(Fills({SolidFill(255, 0, 0), SolidFill(0, 0, 255)}));
  w.Change(Point{T(40), T(0)}, 2, 1).LineTo({T(40), T(80)});
  w.Change(std::nullopt, 0, 1).LineTo({T(0), T(80)}).LineTo({T(0), T(0)}).LineTo({T(40), T(0)});
  w.Change(std::nullopt, 2, 0).LineTo({T(80), T(0)}).LineTo({T(80), T(80)}).LineTo({T(40), T(80)});
  const Picture p = Draw(w.Done());
  EXPECT_TRUE(Near(At(p, 39, 40), kRed, kExact));
  EXPECT_TRUE(Near(At(p, 40, 40), kBlue, kExact));
  EXPECT_TRUE(Near(At(p, 5, 5), kRed, kExact));
  EXPECT_TRUE(Near(At(p, 75, 75), kBlue, kExact));
}

TEST_F(SvgPictures, SolidColoursKeepTheirAlpha) {
  ShapeWriter w(Fills({SolidFill(0, 128, 255, 128)}));
  w.Change(std::nullopt, 0, 1);
  const Picture p = Draw(Square(w).Done());
  EXPECT_TRUE(Near(At(p, 40, 40), {0, 128, 255, 128}, kExact));
}

// A gradient over the box (0, 0)-(80, 80): the square of ±16384 twips
// scaled to `width` px and centred on x = `centre` px.
FillStyle Gradient(FillType type, double width, double centre, std::vector<GradientRecord> records,
                   SpreadMode spread = SpreadMode::kPad,
                   InterpolationMode interpolation = InterpolationMode::kNormalRgb) {
  FillStyle f;
  f.type = type;
  const auto scale = static_cast<std::int32_t>(width * 20 / 32768 * Matrix::kOne);
  f.matrix = {.has_scale = true, .scale_x = scale, .scale_y = scale, .translate_x = T(centre), .translate_y = T(40)};
  f.gradient.records = std::move(records);
  f.gradient.spread = spread;
  f.gradient.interpolation = interpolation;
  return f;
}

Shape Box(const FillStyle& fill) {
  ShapeWriter w(Fills({fill}));
  w.Change(std::nullopt, 0, 1);
  return Square(w, 0, 0, 80, 80).Done();
}

const std::vector<GradientRecord> kRedToBlue = {{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}};

TEST_F(SvgPictures, LinearGradientsAtTheirEndsAndMiddle) {
  const Picture p = Draw(Box(Gradient(FillType::kLinearGradient, 80, 40, kRedToBlue)));
  // Pixel x's centre is at ratio (x + 0.5) / 80 of the way.
  EXPECT_TRUE(Near(At(p, 0, 40), {253, 0, 2, 255}, kGradient));
  EXPECT_TRUE(Near(At(p, 40, 10), {125, 0, 130, 255}, kGradient));
  EXPECT_TRUE(Near(At(p, 79, 70), {2, 0, 253, 255}, kGradient));

  // In linear light the middle is brighter: sRGB of half the light, 188.
  const Picture linear = Draw(Box(Gradient(FillType::kLinearGradient, 80, 40, kRedToBlue, SpreadMode::kPad,
                                           InterpolationMode::kLinearRgb)));
  EXPECT_TRUE(Near(At(linear, 40, 10), {186, 0, 189, 255}, kGradient));
  EXPECT_TRUE(Near(At(linear, 0, 40), {254, 0, 18, 255}, kGradient + 2));  // the curve is steep near 0

  // Two records at one ratio: a hard step (ratio 128: x = 40.16).
  const Picture hard = Draw(Box(Gradient(FillType::kLinearGradient, 80, 40,
                                         {{0, {255, 0, 0, 255}}, {128, {255, 0, 0, 255}}, {128, {0, 0, 255, 255}},
                                          {255, {0, 0, 255, 255}}})));
  EXPECT_TRUE(Near(At(hard, 39, 40), kRed, kExact));
  EXPECT_TRUE(Near(At(hard, 41, 40), kBlue, kExact));
}

TEST_F(SvgPictures, GradientSpreadBeyondTheSquare) {
  // The gradient over x 0 to 40 px; the pixel centred at x = 49.5 lies
  // 0.2375 of a span beyond it.
  const struct {
    SpreadMode spread;
    Rgba want;
  } cases[] = {
      {SpreadMode::kPad, kBlue},
      {SpreadMode::kRepeat, {194, 0, 61, 255}},
      {SpreadMode::kReflect, {61, 0, 194, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.spread));
    const Picture p = Draw(Box(Gradient(FillType::kLinearGradient, 40, 20, kRedToBlue, c.spread)));
    EXPECT_TRUE(Near(At(p, 49, 40), c.want, kGradient));
  }
}

TEST_F(SvgPictures, RadialAndFocalGradients) {
  const std::vector<GradientRecord> white_to_black = {{0, {255, 255, 255, 255}}, {255, {0, 0, 0, 255}}};
  // Radius 40 px round (40, 40).
  const Picture p = Draw(Box(Gradient(FillType::kRadialGradient, 80, 40, white_to_black)));
  EXPECT_TRUE(Near(At(p, 40, 40), {250, 250, 250, 255}, kGradient));  // 0.7 px out
  EXPECT_TRUE(Near(At(p, 40, 20), {131, 131, 131, 255}, kGradient));  // 19.5 px out of 40
  EXPECT_TRUE(Near(At(p, 0, 0), {0, 0, 0, 255}, kGradient));          // beyond the circle

  // The focal point three quarters of the radius to the right: white there.
  FillStyle focal = Gradient(FillType::kFocalRadialGradient, 80, 40, white_to_black);
  focal.gradient.focal_point = 192;
  const Picture f = Draw(Box(focal));
  EXPECT_TRUE(Near(At(f, 70, 40), {241, 241, 241, 255}, kGradient));  // 0.7 px from it, 12.7 px from the edge
  EXPECT_TRUE(Near(At(f, 10, 40), {38, 38, 38, 255}, kGradient));     // 59.5 px from it, 70 from the edge
}

TEST_F(SvgPictures, GradientsThatCannotBeDrawnAsSuch) {
  // No records: black, as players draw it.
  const Picture none = Draw(Box(Gradient(FillType::kLinearGradient, 80, 40, {})));
  EXPECT_TRUE(Near(At(none, 40, 40), {0, 0, 0, 255}, kExact));
  // A matrix that flattens the plane: every point at the square's middle.
  FillStyle flat = Gradient(FillType::kLinearGradient, 80, 40, kRedToBlue);
  flat.matrix.scale_x = flat.matrix.scale_y = 0;
  const Picture middle = Draw(Box(flat));
  EXPECT_TRUE(Near(At(middle, 5, 5), {128, 0, 128, 255}, kExact));
}

// A 2 × 2 bitmap: red, green / blue, white at half alpha (held
// premultiplied), drawn 10 times larger from (10, 10) px.
Bitmap Quad() { return {2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 128, 128, 128, 128}}; }

FillStyle BitmapFill(FillType type, std::uint16_t id = 9) {
  FillStyle f;
  f.type = type;
  f.bitmap_id = id;
  f.matrix = {.has_scale = true, .scale_x = 200 * Matrix::kOne, .scale_y = 200 * Matrix::kOne,
              .translate_x = T(10), .translate_y = T(10)};
  return f;
}

// How many <image> elements of the document ask not to be smoothed, and
// how many do not.
std::pair<int, int> Smoothing(const std::string& svg) {
  int crisp = 0, smooth = 0;
  test::ParseXml(svg).root->Walk([&](const test::XmlElement& e) {
    if (e.name != "image") return;
    const bool off = e.Attr("image-rendering") == "optimizeSpeed" && e.Attr("style") == "image-rendering:pixelated";
    ++(off ? crisp : smooth);
  });
  return {crisp, smooth};
}

TEST_F(SvgPictures, BitmapFills) {
  Bitmaps bitmaps;
  bitmaps.bitmaps[9] = Quad();
  const Rgba green{0, 255, 0, 255}, half_white{255, 255, 255, 128};

  // Clipped: the bitmap's pixels, and beyond them its edges going on.
  // rsvg-convert smooths every image whatever image-rendering says, with a
  // filter wider than a pixel: the pixels are checked at their middles,
  // within kSmoothed, and their edges' colours from the corners, which are
  // drawn as rectangles.
  const Picture clipped = Draw(Box(BitmapFill(FillType::kNonSmoothedClippedBitmap)), {}, &bitmaps);
  EXPECT_EQ(Smoothing(last_svg_), std::pair(5, 0));  // the bitmap, and its edges stretched
  EXPECT_TRUE(Near(At(clipped, 15, 15), kRed, kSmoothed));
  EXPECT_TRUE(Near(At(clipped, 25, 15), green, kSmoothed));
  EXPECT_TRUE(Near(At(clipped, 15, 25), kBlue, kSmoothed));
  EXPECT_TRUE(Near(At(clipped, 25, 25), half_white, kSmoothed));
  EXPECT_TRUE(Near(At(clipped, 2, 2), kRed, kExact));  // the corner
  EXPECT_TRUE(Near(At(clipped, 70, 15), green, kSmoothed));  // the right column
  EXPECT_TRUE(Near(At(clipped, 15, 70), kBlue, kSmoothed));  // the bottom row
  EXPECT_TRUE(Near(At(clipped, 70, 70), half_white, kExact));
  EXPECT_TRUE(Near(At(clipped, 5, 25), kBlue, kSmoothed));  // the left column, below the corner

  // Repeating: the next tile from x = 30.
  const Picture repeating = Draw(Box(BitmapFill(FillType::kNonSmoothedRepeatingBitmap)), {}, &bitmaps);
  EXPECT_EQ(Smoothing(last_svg_), std::pair(1, 0));
  EXPECT_TRUE(Near(At(repeating, 35, 15), kRed, kSmoothed));
  EXPECT_TRUE(Near(At(repeating, 35, 35), kRed, kSmoothed));
  EXPECT_TRUE(Near(At(repeating, 5, 5), half_white, kSmoothed));
  EXPECT_TRUE(Near(At(repeating, 65, 55), green, kSmoothed));

  // Smoothed from SWF 8 on only.
  Draw(Box(BitmapFill(FillType::kRepeatingBitmap)), {.movie_version = 8}, &bitmaps);
  EXPECT_EQ(Smoothing(last_svg_), std::pair(0, 1));
  Draw(Box(BitmapFill(FillType::kClippedBitmap)), {.movie_version = 7}, &bitmaps);
  EXPECT_EQ(Smoothing(last_svg_), std::pair(5, 0));

  // A bitmap the movie does not have: red throughout, as players draw it.
  const Picture missing = Draw(Box(BitmapFill(FillType::kRepeatingBitmap, 65535)), {}, &bitmaps);
  EXPECT_TRUE(Near(At(missing, 40, 40), kRed, kExact));
  const Picture no_source = Draw(Box(BitmapFill(FillType::kClippedBitmap)));
  EXPECT_TRUE(Near(At(no_source, 40, 40), kRed, kExact));
}

TEST_F(SvgPictures, StrokesWidthsAndCaps) {
  ShapeStyles styles;
  styles.lines = {test::Line(T(10), {0, 0, 0, 255}), test::Line(0, {0, 0, 255, 255}),
                  test::Line(T(10), {0, 128, 0, 255})};
  styles.lines[2].stroke.start_cap = CapStyle::kNone;
  styles.lines[2].stroke.end_cap = CapStyle::kNone;
  const Shape shape = ShapeWriter(styles)
                          .Change(Point{T(20), T(10)}, std::nullopt, std::nullopt, 1)
                          .LineTo({T(60), T(10)})
                          .Change(Point{T(20), T(40.5)}, std::nullopt, std::nullopt, 2)
                          .LineTo({T(60), T(40.5)})
                          .Change(Point{T(20), T(70)}, std::nullopt, std::nullopt, 3)
                          .LineTo({T(60), T(70)})
                          .Done();
  const Picture p = Draw(shape);
  // 10 px wide, round caps reaching 5 px beyond the ends.
  EXPECT_TRUE(Near(At(p, 40, 6), {0, 0, 0, 255}, kExact));
  EXPECT_TRUE(Near(At(p, 40, 13), {0, 0, 0, 255}, kExact));
  EXPECT_TRUE(Near(At(p, 40, 16), kClear, kExact));
  EXPECT_TRUE(Near(At(p, 16, 10), {0, 0, 0, 255}, kExact));
  // A hairline: one pixel, the row the line runs through the middle of.
  EXPECT_TRUE(Near(At(p, 40, 40), kBlue, kExact));
  EXPECT_TRUE(Near(At(p, 40, 38), kClear, kExact));
  EXPECT_TRUE(Near(At(p, 40, 42), kClear, kExact));
  // No caps: the line ends where its edge does.
  EXPECT_TRUE(Near(At(p, 21, 70), {0, 128, 0, 255}, kExact));
  EXPECT_TRUE(Near(At(p, 18, 70), kClear, kExact));
}

TEST_F(SvgPictures, AMorphShapeAtItsRatios) {
  DefineMorphShapeRecord m;
  MorphFillStyle fill;
  fill.start_colour = {255, 0, 0, 255};
  fill.end_colour = {0, 0, 255, 255};
  m.fills = {fill};
  ShapeWriter start;
  start.Change(std::nullopt, 0, 1);
  m.start_edges = Square(start, 0, 0, 20, 20).Done();
  ShapeWriter end;
  m.end_edges = Square(end, 40, 40, 80, 80).Done();
  const Picture a = Draw(ShapePathsOf(MorphEdgesAt(m, 0)));
  EXPECT_TRUE(Near(At(a, 10, 10), kRed, kExact));
  EXPECT_TRUE(Near(At(a, 30, 30), kClear, kExact));
  const Picture mid = Draw(ShapePathsOf(MorphEdgesAt(m, 32768)));
  EXPECT_TRUE(Near(At(mid, 35, 35), {127, 0, 128, 255}, kExact));
  EXPECT_TRUE(Near(At(mid, 15, 15), kClear, kExact));
  const Picture b = Draw(ShapePathsOf(MorphEdgesAt(m, 65535)));
  EXPECT_TRUE(Near(At(b, 60, 60), kBlue, kExact));
  EXPECT_TRUE(Near(At(b, 30, 30), kClear, kExact));
}

// The document as text: the exact decimal of each twip count over 20, the
// size in px, the fill's colour and opacity, a closed contour closed.
TEST(SvgText, NumbersAreTheExactDecimalsOfTwips) {
  ShapeWriter w(Fills({SolidFill(255, 16, 1, 51)}));
  w.Change(Point{-1, 0}, 0, 1).LineTo({30, 0}).CurveTo({31, 7}, {-1, 401}).LineTo({-1, 0});
  const std::string svg =
      ShapeSvg(ShapePathsOf(ShapeEdgesOf(w.Done())), TwipsRect{-1, 30, -3, 401}, nullptr, SvgOptions{});
  EXPECT_TRUE(test::WellFormedSvg(svg, "-0.05 -0.15 1.55 20.2"));
  EXPECT_NE(svg.find(R"(width="1.55px" height="20.2px")"), std::string::npos) << svg;
  EXPECT_NE(svg.find(R"(<path d="M-0.05 0L1.5 0Q1.55 0.35 -0.05 20.05L-0.05 0Z" fill="#ff1001" fill-opacity="0.2" )"
                     R"(fill-rule="evenodd"/>)"),
            std::string::npos)
      << svg;
}

}  // namespace
}  // namespace quarrimo
