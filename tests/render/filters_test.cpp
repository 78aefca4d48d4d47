// SPDX-License-Identifier: GPL-3.0-or-later
// The bitmap filters on small pictures: each value expected here is worked
// out by hand from what the filter means (a box's taps counted over a known
// step, a glow's level at a distance from an edge, a matrix's arithmetic),
// not from the code; and, where SVG can say the same filter, our picture
// beside rsvg-convert's drawing of an equivalent document.

#include "render/filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "render_support.h"
#include "temp_dir.h"

namespace quarrimo {
namespace {

using test::Near;
using test::Rgba;

constexpr std::int32_t Fixed16(double v) { return static_cast<std::int32_t>(v * 65536); }
constexpr std::int16_t Fixed8(double v) { return static_cast<std::int16_t>(v * 256); }

Bitmap Blank(std::uint32_t width, std::uint32_t height) {
  return {width, height, Bytes(std::size_t{width} * height * 4, 0)};
}

// Pixels [x0, x1) × [y0, y1) of one straight colour, stored premultiplied.
void Fill(Bitmap& b, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, Rgba c) {
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) {
      std::uint8_t* p = &b.rgba[(std::size_t{y} * b.width + x) * 4];
      p[0] = static_cast<std::uint8_t>((c.r * c.a + 127) / 255);
      p[1] = static_cast<std::uint8_t>((c.g * c.a + 127) / 255);
      p[2] = static_cast<std::uint8_t>((c.b * c.a + 127) / 255);
      p[3] = static_cast<std::uint8_t>(c.a);
    }
  }
}

Rgba At(const Bitmap& b, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &b.rgba[(std::size_t{y} * b.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

const Rgba kBlue{0, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255};

// ---------------------------------------------------------------------------
// Blur: one row (or column) holding a step from transparent to opaque white
// at 10, and the boxes' weights written out for each case.

struct BlurCase {
  const char* what;
  double blur;  // stage pixels
  int passes;
  double scale;
  std::vector<double> kernel;  // the whole blur's weights, centred
};

class BlurOfAStep : public ::testing::TestWithParam<BlurCase> {};

// The step convolved with the kernel, each weight over their sum.
std::vector<int> Expected(const std::vector<double>& kernel, int length) {
  double total = 0;
  for (double k : kernel) total += k;
  const int half = static_cast<int>(kernel.size() / 2);
  std::vector<int> out(length);
  for (int x = 0; x < length; ++x) {
    double v = 0;
    for (int i = 0; i < static_cast<int>(kernel.size()); ++i) {
      const int at = x + i - half;
      if (at >= 10 && at < length) v += 255 * kernel[i];
    }
    out[x] = static_cast<int>(std::lround(v / total));
  }
  return out;
}

TEST_P(BlurOfAStep, RowsAndColumnsGetTheBoxesWeights) {
  const BlurCase& c = GetParam();
  constexpr int kLength = 24;
  const std::vector<int> want = Expected(c.kernel, kLength);
  for (const bool across : {true, false}) {
    Bitmap b = across ? Blank(kLength, 1) : Blank(1, kLength);
    if (across) {
      Fill(b, 10, 0, kLength, 1, kWhite);
    } else {
      Fill(b, 0, 10, 1, kLength, kWhite);
    }
    BlurFilter f;
    (across ? f.blur_x : f.blur_y) = Fixed16(c.blur);
    f.passes = static_cast<std::uint8_t>(c.passes);
    ApplyFilters(b, {f}, c.scale);
    // Each pass sees nothing beyond the picture, so the last pixels differ
    // from the whole kernel's reading; they are left out.
    for (int i = 0; i < kLength - static_cast<int>(c.kernel.size() / 2); ++i) {
      const Rgba p = across ? At(b, i, 0) : At(b, 0, i);
      EXPECT_TRUE(Near(p, {want[i], want[i], want[i], want[i]}, 1)) << c.what << (across ? " across" : " down")
                                                                     << " at " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BlurOfAStep,
    ::testing::Values(BlurCase{"no passes", 9, 0, 1, {1}}, BlurCase{"a pixel wide: nothing", 1, 1, 1, {1}},
                      BlurCase{"three", 3, 1, 1, {1, 1, 1}}, BlurCase{"three twice", 3, 2, 1, {1, 2, 3, 2, 1}},
                      BlurCase{"two: the outer taps half", 2, 1, 1, {127, 255, 127}},
                      BlurCase{"one and a half, twice the scale", 1.5, 1, 2, {1, 1, 1}},
                      BlurCase{"five", 5, 1, 1, {1, 1, 1, 1, 1}}));

// Three of nine: 85 exactly, no rounding to lose; and the transparent
// side stays clear beyond the boxes' reach.
TEST(Blur, StepTwiceExactly) {
  Bitmap b = Blank(24, 1);
  Fill(b, 10, 0, 24, 1, kWhite);
  BlurFilter f;
  f.blur_x = Fixed16(3);
  f.passes = 2;
  ApplyFilters(b, {f}, 1);
  EXPECT_EQ(At(b, 9, 0), (Rgba{85, 85, 85, 85}));
  EXPECT_EQ(At(b, 7, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(At(b, 12, 0), kWhite);
}

TEST(Blur, WiderThanTheMostIsTheMost) {
  Bitmap widest = Blank(800, 1), wider = Blank(800, 1);
  Fill(widest, 400, 0, 800, 1, kBlue);
  Fill(wider, 400, 0, 800, 1, kBlue);
  BlurFilter f;
  f.blur_x = Fixed16(255);
  f.passes = 3;
  ApplyFilters(widest, {f}, 1);
  f.blur_x = Fixed16(400);
  ApplyFilters(wider, {f}, 1);
  EXPECT_EQ(widest.rgba, wider.rgba);
  EXPECT_NE(At(widest, 200, 0).a, 0);  // and it did blur, 200 pixels away
}

// The records have room for 31 passes; the player takes 15 at most.
TEST(Blur, QualityAboveFifteenIsFifteen) {
  Bitmap fifteen = Blank(64, 1), more = Blank(64, 1);
  Fill(fifteen, 30, 0, 64, 1, kBlue);
  Fill(more, 30, 0, 64, 1, kBlue);
  BlurFilter f;
  f.blur_x = Fixed16(3);
  f.passes = 15;
  ApplyFilters(fifteen, {f}, 1);
  f.passes = 31;
  ApplyFilters(more, {f}, 1);
  EXPECT_EQ(fifteen.rgba, more.rgba);
}

// A box as wide as many pictures still leaves a flat picture flat where the
// box lies wholly inside it, and counts the transparent beyond it elsewhere.
TEST(Blur, WideBoxOverASmallPicture) {
  Bitmap b = Blank(9, 9);
  Fill(b, 0, 0, 9, 9, kBlue);
  BlurFilter f;
  f.blur_x = f.blur_y = Fixed16(255);
  f.passes = 15;
  ApplyFilters(b, {f}, 1);
  // Each pass keeps 9/255 of it in each direction: nothing is left.
  EXPECT_EQ(At(b, 4, 4), (Rgba{0, 0, 0, 0}));
  Bitmap c = Blank(9, 9);
  Fill(c, 0, 0, 9, 9, kBlue);
  f.blur_x = f.blur_y = Fixed16(3);
  f.passes = 1;
  ApplyFilters(c, {f}, 1);
  EXPECT_EQ(At(c, 4, 4), kBlue);
  EXPECT_EQ(At(c, 0, 4), (Rgba{0, 0, 170, 170}));  // 2 of 3
  EXPECT_EQ(At(c, 0, 0), (Rgba{0, 0, 113, 113}));  // 4 of 9
}

// ---------------------------------------------------------------------------
// Shadows, glows and bevels: a row holding a blue block at [10, 20), blurred
// across by a box of 5 (one pass), so that the blurred alpha at x is the
// block's share of [x - 2, x + 2] in fifths.

constexpr std::uint32_t kRow = 32;

Bitmap Block() {
  Bitmap b = Blank(kRow, 1);
  Fill(b, 10, 0, 20, 1, kBlue);
  return b;
}

FilterPasses Flags(bool inner, bool knockout, bool composite = true, bool on_top = false) {
  return {inner, knockout, composite, on_top, 1};
}

struct GlowCase {
  const char* what;
  Filter filter;
  std::vector<std::pair<std::uint32_t, Rgba>> pixels;
};

GlowFilter Glow(Colour colour, double strength, FilterPasses flags) {
  GlowFilter g;
  g.colour = colour;
  g.blur_x = Fixed16(5);
  g.strength = Fixed8(strength);
  g.flags = flags;
  return g;
}

DropShadowFilter Shadow(double angle, double distance, FilterPasses flags) {
  DropShadowFilter s;
  s.colour = {255, 0, 0, 255};
  s.blur_x = Fixed16(5);
  s.angle = Fixed16(angle);
  s.distance = Fixed16(distance);
  s.strength = Fixed8(1);
  s.flags = flags;
  return s;
}

BevelFilter Bevel(FilterPasses flags) {
  BevelFilter b;
  b.highlight = {255, 255, 255, 255};
  b.shadow = {0, 0, 0, 255};
  b.blur_x = Fixed16(5);
  b.distance = Fixed16(2);
  b.strength = Fixed8(1);
  b.flags = flags;
  return b;
}

GradientFilter GradientGlow(std::vector<GradientFilterStop> stops) {
  GradientFilter g;
  g.stops = std::move(stops);
  g.blur_x = Fixed16(5);
  g.strength = Fixed8(1);
  g.flags = Flags(false, false);
  return g;
}

class Glows : public ::testing::TestWithParam<GlowCase> {};

TEST_P(Glows, PaintTheirColourByTheBlurredAlpha) {
  const GlowCase& c = GetParam();
  Bitmap b = Block();
  ApplyFilters(b, {c.filter}, 1);
  for (const auto& [x, want] : c.pixels) EXPECT_TRUE(Near(At(b, x, 0), want, 1)) << c.what << " at " << x;
}

const Colour kRed{255, 0, 0, 255};

INSTANTIATE_TEST_SUITE_P(
    Cases, Glows,
    ::testing::Values(
        // Outside the block the blur holds 1 fifth at 8, 2 at 9, nothing at 7.
        GlowCase{"outer", Glow(kRed, 1, Flags(false, false)),
                 {{7, {0, 0, 0, 0}}, {8, {51, 0, 0, 51}}, {9, {102, 0, 0, 102}}, {12, kBlue}, {20, {102, 0, 0, 102}}, {21, {51, 0, 0, 51}}, {22, {0, 0, 0, 0}}}},
        GlowCase{"strength 2", Glow(kRed, 2, Flags(false, false)), {{8, {102, 0, 0, 102}}, {9, {204, 0, 0, 204}}}},
        GlowCase{"strength 8 saturates", Glow(kRed, 8, Flags(false, false)), {{8, {255, 0, 0, 255}}}},
        GlowCase{"half-transparent colour", Glow({255, 0, 0, 128}, 1, Flags(false, false)), {{9, {51, 0, 0, 51}}}},
        // Inside, the complement: 2 fifths missing at 10, 1 at 11, none at 12.
        GlowCase{"inner", Glow(kRed, 1, Flags(true, false)),
                 {{8, {0, 0, 0, 0}}, {10, {102, 0, 153, 255}}, {11, {51, 0, 204, 255}}, {12, kBlue}}},
        GlowCase{"outer knockout", Glow(kRed, 1, Flags(false, true)),
                 {{9, {102, 0, 0, 102}}, {10, {0, 0, 0, 0}}, {15, {0, 0, 0, 0}}}},
        GlowCase{"inner knockout", Glow(kRed, 1, Flags(true, true)),
                 {{9, {0, 0, 0, 0}}, {10, {102, 0, 0, 102}}, {15, {0, 0, 0, 0}}}},
        // Moved 3 to the right: at 22 the blur of 19 (3 fifths).
        GlowCase{"shadow to the right", Shadow(0, 3, Flags(false, false)),
                 {{9, {0, 0, 0, 0}}, {22, {153, 0, 0, 153}}, {23, {102, 0, 0, 102}}, {15, kBlue}}},
        GlowCase{"shadow to the left", Shadow(std::numbers::pi, 3, Flags(false, false)),
                 {{7, {153, 0, 0, 153}}, {22, {0, 0, 0, 0}}}},
        GlowCase{"shadow down leaves the row", Shadow(std::numbers::pi / 2, 3, Flags(false, false)),
                 {{9, {0, 0, 0, 0}}, {22, {0, 0, 0, 0}}, {15, kBlue}}},
        GlowCase{"hidden object: the shadow alone", Shadow(0, 3, Flags(false, false, false)),
                 {{15, {255, 0, 0, 255}}, {10, {0, 0, 0, 0}}, {11, {51, 0, 0, 51}}, {12, {102, 0, 0, 102}}}},
        // Inner shadow to the right: the left edge inside lacks the most.
        GlowCase{"inner shadow", Shadow(0, 3, Flags(true, false)),
                 {{10, {255, 0, 0, 255}}, {13, {102, 0, 153, 255}}, {19, kBlue}}},
        // Bevel, 2 each way along the angle (0: the right): at 10 the blur
        // of 12 (5 fifths) less that of 8 (1), a highlight of 4 fifths; at 19
        // the same shadow; at 9, outside, 4 fifths less none.
        GlowCase{"inner bevel", Bevel(Flags(true, false)),
                 {{9, {0, 0, 0, 0}}, {10, {204, 204, 255, 255}}, {19, {0, 0, 51, 255}}, {15, kBlue}}},
        GlowCase{"outer bevel", Bevel(Flags(false, false)),
                 {{9, {204, 204, 204, 204}}, {20, {0, 0, 0, 204}}, {10, kBlue}, {19, kBlue}}},
        GlowCase{"full bevel", Bevel(Flags(false, false, true, true)),
                 {{9, {204, 204, 204, 204}}, {10, {204, 204, 255, 255}}, {19, {0, 0, 51, 255}}}},
        GlowCase{"inner bevel knockout", Bevel(Flags(true, true)),
                 {{10, {204, 204, 204, 204}}, {15, {0, 0, 0, 0}}, {9, {0, 0, 0, 0}}}},
        // The gradient: transparent at 0, green at 102, red at 255; the
        // level at 8 is 51 (half way to green), at 9 102.
        GlowCase{"gradient glow",
                 GradientGlow({{{0, 0, 255, 0}, 0}, {{0, 255, 0, 255}, 102}, {{255, 0, 0, 255}, 255}}),
                 {{7, {0, 0, 0, 0}}, {8, {0, 64, 64, 128}}, {9, {0, 255, 0, 255}}, {12, kBlue}}}));

// A gradient bevel from white to clear at the middle to black is the bevel
// of white and black, but for the gradient's steps.
TEST(GradientBevel, OfWhiteAndBlackIsTheBevel) {
  for (const FilterPasses flags : {Flags(true, false), Flags(false, false), Flags(false, false, true, true)}) {
    GradientFilter g;
    g.bevel = true;
    // Clear white and clear black meet at the middle, so that neither
    // colour greys the other (stops interpolate straight colour).
    g.stops = {{{255, 255, 255, 255}, 0}, {{255, 255, 255, 0}, 127}, {{0, 0, 0, 0}, 128}, {{0, 0, 0, 255}, 255}};
    g.blur_x = Fixed16(5);
    g.distance = Fixed16(2);
    g.strength = Fixed8(1);
    g.flags = flags;
    Bitmap gradient = Block(), solid = Block();
    ApplyFilters(gradient, {g}, 1);
    ApplyFilters(solid, {Bevel(flags)}, 1);
    for (std::uint32_t x = 0; x < kRow; ++x)
      EXPECT_TRUE(Near(At(gradient, x, 0), At(solid, x, 0), 2)) << x << (flags.inner ? " inner" : " outer");
  }
}

// Drawn beyond the picture is lost, and the picture keeps its size.
TEST(Glows, CutAtThePicturesEdge) {
  Bitmap b = Blank(kRow, 1);
  Fill(b, 24, 0, kRow, 1, kBlue);
  ApplyFilters(b, {Shadow(0, 20, Flags(false, false, false))}, 1);
  EXPECT_EQ(b.width, kRow);
  EXPECT_EQ(b.rgba.size(), kRow * 4);
  for (std::uint32_t x = 0; x < kRow; ++x) EXPECT_EQ(At(b, x, 0).a, 0) << x;
}

// ---------------------------------------------------------------------------
// Colour matrix and convolution

TEST(ColourMatrix, ArithmeticOnStraightColour) {
  ColourMatrixFilter f;
  // red from half red and half green, plus 10; green doubled; blue from
  // red; alpha halved.
  f.matrix = {0.5f, 0.5f, 0, 0, 10, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0};
  struct Case {
    Rgba straight;
    Rgba want;  // premultiplied
  };
  const Case cases[] = {
      // (200, 100, 50) → (160, 200, 200), alpha 128: premultiplied by 128/255.
      {{200, 100, 50, 255}, {80, 100, 100, 128}},
      // A half-transparent pixel unmultiplies to the same straight colour.
      {{200, 100, 50, 128}, {40, 50, 50, 64}},
      // Green 200 doubled clamps at 255.
      {{0, 200, 0, 255}, {55, 128, 0, 128}},
      // Transparent black: the offset lands on an alpha of 0, so nothing.
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Bitmap b = Blank(1, 1);
    Fill(b, 0, 0, 1, 1, c.straight);
    ApplyFilters(b, {f}, 1);
    EXPECT_TRUE(Near(At(b, 0, 0), c.want, 1)) << c.straight;
  }
  // An alpha from nothing: the offset of the alpha row alone.
  ColourMatrixFilter fill;
  fill.matrix = {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 51};
  Bitmap b = Blank(1, 1);
  ApplyFilters(b, {fill}, 1);
  EXPECT_EQ(At(b, 0, 0), (Rgba{51, 0, 0, 51}));
}

// The file's floats may be anything: what cannot be a number paints nothing,
// what is too large is the most.
TEST(ColourMatrix, NotANumberIsNothing) {
  ColourMatrixFilter nan;
  nan.matrix.fill(std::nanf(""));
  ColourMatrixFilter huge;
  huge.matrix[4] = 1e30f;   // red's offset
  huge.matrix[19] = 1e30f;  // alpha's
  for (const auto& [f, want] : {std::pair{nan, Rgba{0, 0, 0, 0}}, std::pair{huge, Rgba{255, 0, 0, 255}}}) {
    Bitmap b = Blank(2, 1);
    Fill(b, 0, 0, 1, 1, kBlue);
    ApplyFilters(b, {f}, 1);
    for (std::uint32_t x = 0; x < 2; ++x) EXPECT_EQ(At(b, x, 0), want) << x;
  }
}

ConvolutionFilter Convolution(int columns, int rows, std::vector<float> matrix, float divisor = 1, float bias = 0) {
  ConvolutionFilter f;
  f.columns = static_cast<std::uint8_t>(columns);
  f.rows = static_cast<std::uint8_t>(rows);
  f.matrix = std::move(matrix);
  f.divisor = divisor;
  f.bias = bias;
  f.clamp = true;
  return f;
}

// A 3 × 3 picture of greys 10, 20, ... 90 by rows.
Bitmap Greys(int alpha = 255) {
  Bitmap b = Blank(3, 3);
  for (int i = 0; i < 9; ++i) {
    const int v = 10 * (i + 1);
    Fill(b, i % 3, i / 3, i % 3 + 1, i / 3 + 1, {v, v, v, alpha});
  }
  return b;
}

TEST(Convolution, KnownKernels) {
  struct Case {
    const char* what;
    ConvolutionFilter filter;
    int alpha;                     // of the picture's pixels
    std::vector<int> want_grey;    // straight, by rows
    std::vector<int> want_alpha;   // by rows; empty: the picture's
  };
  ConvolutionFilter outside = Convolution(3, 3, {0, 0, 0, 0, 0, 1, 0, 0, 0});
  outside.clamp = false;
  outside.default_colour = {0, 0, 0, 0};
  ConvolutionFilter preserved = Convolution(3, 1, {1, 0, 1}, 2);
  preserved.preserve_alpha = true;
  const Case cases[] = {
      // The tap right of the middle: each pixel takes its right neighbour,
      // the last column its own (clamped).
      {"shift", Convolution(3, 3, {0, 0, 0, 0, 0, 1, 0, 0, 0}), 255, {20, 30, 30, 50, 60, 60, 80, 90, 90}, {}},
      {"shift, transparent beyond", outside, 255, {20, 30, 0, 50, 60, 0, 80, 90, 0}, {255, 255, 0, 255, 255, 0, 255,
                                                                                     255, 0}},
      // The mean of the nine (clamped at the edges), truncated: at the
      // middle 450 / 9 = 50; at the corner (10·4 + 20·2 + 40·2 + 50) / 9 = 23.3.
      {"mean", Convolution(3, 3, std::vector<float>(9, 1), 9), 255, {23, 30, 36, 43, 50, 56, 63, 70, 76}, {}},
      {"bias", Convolution(1, 1, {1}, 1, 40), 255, {50, 60, 70, 80, 90, 100, 110, 120, 130}, {}},
      {"a divisor of 0 is 1", Convolution(1, 1, {2}, 0), 255, {20, 40, 60, 80, 100, 120, 140, 160, 180}, {}},
      // Straight colour, alpha kept: left and right neighbours' mean.
      {"preserve alpha", preserved, 128, {15, 20, 25, 45, 50, 55, 75, 80, 85}, {}},
  };
  for (const Case& c : cases) {
    Bitmap b = Greys(c.alpha);
    ApplyFilters(b, {c.filter}, 1);
    for (int i = 0; i < 9; ++i) {
      const Rgba p = At(b, i % 3, i / 3);
      const int alpha = c.want_alpha.empty() ? c.alpha : c.want_alpha[i];
      const int grey = (c.want_grey[i] * alpha + 127) / 255;
      EXPECT_TRUE(Near(p, {grey, grey, grey, alpha}, 1)) << c.what << " at " << i;
    }
  }
}

// ---------------------------------------------------------------------------
// Beside rsvg-convert: the same picture as rectangles in an SVG document,
// the filter as SVG says it, in sRGB (SVG's filters default to linear light);
// each within the most its rounding was seen to differ by.

std::string Document(std::uint32_t w, std::uint32_t h, const std::string& filter, const std::string& shapes) {
  std::ostringstream s;
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << w << "\" height=\"" << h
    << "\" viewBox=\"0 0 " << w << " " << h << "\"><defs><filter id=\"f\" filterUnits=\"userSpaceOnUse\" x=\"0\" "
    << "y=\"0\" width=\"" << w << "\" height=\"" << h << "\" color-interpolation-filters=\"sRGB\">" << filter
    << "</filter></defs><g filter=\"url(#f)\" shape-rendering=\"crispEdges\">" << shapes << "</g></svg>";
  return s.str();
}

std::string Rect(int x, int y, int w, int h, Rgba c) {
  std::ostringstream s;
  s << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << w << "\" height=\"" << h << "\" fill=\"rgb(" << c.r
    << "," << c.g << "," << c.b << ")\" fill-opacity=\"" << c.a / 255.0 << "\"/>";
  return s.str();
}

// The largest difference of the premultiplied channels, and where.
struct Difference {
  int most = 0;
  std::uint32_t x = 0, y = 0;
};

Difference Compare(const Bitmap& ours, const test::Picture& theirs) {
  Difference d;
  for (std::uint32_t y = 0; y < ours.height; ++y) {
    for (std::uint32_t x = 0; x < ours.width; ++x) {
      const Rgba a = At(ours, x, y), s = theirs.At(x, y);
      const int premultiplied[4] = {(s.r * s.a + 127) / 255, (s.g * s.a + 127) / 255, (s.b * s.a + 127) / 255, s.a};
      const int mine[4] = {a.r, a.g, a.b, a.a};
      for (int c = 0; c < 4; ++c) {
        const int diff = std::abs(mine[c] - premultiplied[c]);
        if (diff > d.most) d = {diff, x, y};
      }
    }
  }
  return d;
}

struct SvgCase {
  const char* what;
  Filter filter;
  std::string svg_filter;
  int tolerance;
};

class BesideRsvg : public ::testing::TestWithParam<SvgCase> {};

TEST_P(BesideRsvg, SamePicture) {
  QUARRIMO_NEED_RSVG();
  const SvgCase& c = GetParam();
  constexpr std::uint32_t kW = 48, kH = 40;
  // An opaque blue square, a half-transparent orange bar and a grey cell.
  const Rgba orange{240, 140, 20, 160}, grey{90, 90, 90, 255};
  Bitmap b = Blank(kW, kH);
  Fill(b, 12, 10, 30, 28, kBlue);
  Fill(b, 30, 14, 40, 20, orange);
  Fill(b, 20, 30, 26, 34, grey);
  const std::string shapes = Rect(12, 10, 18, 18, kBlue) + Rect(30, 14, 10, 6, orange) + Rect(20, 30, 6, 4, grey);
  test::TempDir dir;
  const test::Picture theirs = test::Render(Document(kW, kH, c.svg_filter, shapes), dir.path(), "filter");
  ASSERT_TRUE(theirs.error.empty()) << theirs.error;
  ASSERT_EQ(theirs.width, kW);
  ApplyFilters(b, {c.filter}, 1);
  const Difference d = Compare(b, theirs);
  EXPECT_LE(d.most, c.tolerance) << c.what << ": " << d.most << " at " << d.x << ", " << d.y << ": ours "
                                 << At(b, d.x, d.y) << ", rsvg-convert's " << theirs.At(d.x, d.y);
}

BlurFilter Blur(double size, int passes) {
  BlurFilter f;
  f.blur_x = f.blur_y = Fixed16(size);
  f.passes = static_cast<std::uint8_t>(passes);
  return f;
}

DropShadowFilter SvgShadow() {
  DropShadowFilter s;
  s.colour = {30, 160, 60, 200};
  s.blur_x = s.blur_y = Fixed16(7);
  s.angle = Fixed16(std::atan2(3.0, 4.0));
  s.distance = Fixed16(5);
  s.strength = Fixed8(1);
  s.flags = {false, false, true, false, 3};
  return s;
}

ColourMatrixFilter Sepia() {
  ColourMatrixFilter f;
  f.matrix = {0.393f, 0.769f, 0.189f, 0, 0,  0.349f, 0.686f, 0.168f, 0, 20,
              0.272f, 0.534f, 0.131f, 0, -10, 0,      0,      0,      0.8f, 12};
  return f;
}

ConvolutionFilter Sharpen() {
  // Not the same turned half round, so that a kernel read the wrong way
  // round shows; but the same mirrored about its diagonal, since
  // rsvg-convert 2.54 reads SVG's kernel so mirrored (Chromium does not).
  ConvolutionFilter f = Convolution(3, 3, {0, -1, 0, -1, 5, 0, 0, 0, 1}, 4);
  f.preserve_alpha = true;
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Filters, BesideRsvg,
    ::testing::Values(
        // feGaussianBlur's deviation of 3.7 is three boxes of 7 (SVG's own
        // reading of a deviation of 2 or more).
        SvgCase{"blur", Blur(7, 3), "<feGaussianBlur stdDeviation=\"3.7\"/>", 1},
        SvgCase{"drop shadow", SvgShadow(),
                "<feGaussianBlur in=\"SourceAlpha\" stdDeviation=\"3.7\" result=\"blur\"/>"
                "<feOffset in=\"blur\" dx=\"4\" dy=\"3\" result=\"moved\"/>"
                "<feFlood flood-color=\"rgb(30,160,60)\" flood-opacity=\"0.784314\" result=\"colour\"/>"
                "<feComposite in=\"colour\" in2=\"moved\" operator=\"in\" result=\"shadow\"/>"
                "<feComposite in=\"SourceGraphic\" in2=\"shadow\" operator=\"over\"/>",
                2},
        // SVG's matrix takes its offsets in 0..1.
        SvgCase{"colour matrix", Sepia(),
                "<feColorMatrix type=\"matrix\" values=\"0.393 0.769 0.189 0 0 0.349 0.686 0.168 0 0.0784314 "
                "0.272 0.534 0.131 0 -0.0392157 0 0 0 0.8 0.0470588\"/>",
                1},
        // SVG's kernel is the player's turned half round; with alpha kept it
        // works on straight colour, as the player does. The duplicated edge
        // is the player's clamp.
        SvgCase{"convolution", Sharpen(),
                "<feConvolveMatrix order=\"3\" kernelMatrix=\"1 0 0 0 5 -1 0 -1 0\" divisor=\"4\" "
                "edgeMode=\"duplicate\" preserveAlpha=\"true\"/>",
                1}));

}  // namespace
}  // namespace quarrimo
