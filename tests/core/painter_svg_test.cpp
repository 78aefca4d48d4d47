// SPDX-License-Identifier: GPL-3.0-or-later
// The painter against an independent renderer: each fixture is a shape and
// the same drawing written by hand as SVG, which librsvg (rsvg-convert)
// renders. Anti-aliasing differs along the outlines, and gradients here go
// through a table of 256 colours where librsvg interpolates continuously,
// so the pictures are compared pixel by pixel away from the outlines (no
// outline crosses the pixel or its neighbours), within a stated tolerance,
// and as a whole by their mean difference.

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "needed_tools.h"
#include "painter_support.h"
#include "render/painter.h"
#include "temp_dir.h"

namespace quarrimo {
namespace {

using test::Joined;
using test::Layer;
using test::Line;
using test::Outline;
using test::PaintAt;
using test::PixelOf;
using test::Px;
using test::Rectangle;
using test::Rgba;
using test::Shape1;
using test::SolidFill;

// Each fixture takes three paths that meet in Compare: PaintAt paints the shape, Rendered writes
// the SVG body to a file, runs the converter and reads its PNG back, and Coverage paints the shape
// again in opaque black to show where its outlines lie. All three pictures are kSize square with
// premultiplied channels, which lets Compare walk them with one pair of indices. The fixtures'
// coordinates and the full-size rectangle in their SVG are written for 120, so a change of kSize
// means changing them too.
constexpr std::uint32_t kSize = 120;

// The shell's exit status gives the answer: command -v returns 0 just when the name resolves. Its
// output is thrown away to keep it out of the test log.
bool HaveRsvg() { return std::system("command -v rsvg-convert >/dev/null 2>&1") == 0; }

// The SVG rendered by rsvg-convert, premultiplied as the painter's pictures
// are; empty if it could not be.
Bitmap Rendered(const std::string& body, const test::TempDir& dir) {
  // The names are the same for every fixture, so each call overwrites the files of the one before.
  const std::filesystem::path svg = dir.path() / "fixture.svg", png = dir.path() / "fixture.png";
  {
    // The inner block closes the stream, and so flushes the SVG to disk, before the converter
    // opens it.
    std::ofstream out(svg);
    // With the viewBox as large as the picture, one SVG unit is one pixel, the same unit that Px
    // takes.
    out << "<svg xmlns='http://www.w3.org/2000/svg' width='" << kSize << "' height='" << kSize << "' viewBox='0 0 "
        << kSize << " " << kSize << "'>" << body << "</svg>\n";
  }
  // Without this, a converter that reported success but wrote nothing would leave the previous
  // fixture's picture to be read as this one's.
  std::filesystem::remove(png);
  const std::string command = "rsvg-convert -f png -o '" + png.string() + "' '" + svg.string() + "'";
  // ADD_FAILURE records the failure without leaving the function, so an empty picture can be
  // returned; the caller's assertion on the width then ends the test.
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "failed: " << command;
    return {};
  }
  // libpng's simplified reader needs the structure zeroed and its version set before the first
  // call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, png.string().c_str()) == 0) {
    ADD_FAILURE() << "libpng cannot read " << png << ": " << image.message;
    return {};
  }
  // The format is set between the two read calls: libpng then converts whatever the PNG holds to
  // 8-bit RGBA, and PNG_IMAGE_SIZE below depends on it. For 120 by 120 pixels that is 57600 bytes.
  image.format = PNG_FORMAT_RGBA;
  Bitmap picture{image.width, image.height, Bytes(PNG_IMAGE_SIZE(image))};
  if (png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << "libpng cannot read " << png << ": " << image.message;
    return {};
  }
  // PNG stores straight alpha, so the three colours are multiplied by it here, rounded to the
  // nearest. Colour 200 under alpha 180 gives (36000 + 127) / 255 = 141. The alpha byte itself
  // stays as it is.
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
    for (std::size_t c = 0; c < 3; ++c)
      picture.rgba[i + c] = static_cast<std::uint8_t>((picture.rgba[i + c] * picture.rgba[i + 3] + 127) / 255);
  return picture;
}

// worst_inside stays 0 when no pixel counts as inside, so a low value means something only
// together with inside_share, for which the test sets a minimum.
struct Difference {
  int worst_inside = 0;   // the largest difference of a channel away from the outlines
  double mean = 0;        // of every channel of every pixel
  double inside_share = 0;  // of the pixels, those away from the outlines
};

std::ostream& operator<<(std::ostream& out, const Difference& d) {
  return out << "largest difference away from the outlines " << d.worst_inside << " (" << d.inside_share * 100
             << "% of the pixels), mean difference " << d.mean;
}

// The shape's outlines alone: every fill and stroke opaque, one colour.
Bitmap Coverage(const ShapeEdges& shape) {
  // A copy, since the caller's shape is const and its own colours are still wanted.
  ShapeEdges opaque = shape;
  for (ShapeLayer& layer : opaque.layers) {
    // The whole fill is replaced, not just its colour: a gradient's alpha, such as the record with
    // 64 below, would otherwise look like a partly covered pixel.
    for (FillStyle& fill : layer.styles.fills) fill = SolidFill({0, 0, 0, 255});
    for (LineStyle& line : layer.styles.lines) {
      line.colour = {0, 0, 0, 255};
      // A stroke that has a fill is painted with it and not with its colour, so the fill has to go
      // for the black to show.
      line.fill.reset();
    }
  }
  return PaintAt(opaque, kSize, kSize);
}

// Whether no outline passes through the pixel or those around it.
bool AwayFromOutlines(const Bitmap& coverage, std::uint32_t x, std::uint32_t y) {
  // Pixels on the picture's border lack some neighbours, and as x and y are unsigned, x - 1 would
  // wrap round at 0. That leaves at most 118 × 118 of the 14400 pixels, about 97%.
  if (x == 0 || y == 0 || x + 1 == kSize || y + 1 == kSize) return false;
  const int alpha = PixelOf(coverage, x, y).a;
  if (alpha != 0 && alpha != 255) return false;
  // The neighbours must match exactly, because an outline lying on a pixel boundary leaves no
  // partly covered pixel. The ring's left side at x 10 has alpha 0 in column 9 and 255 in column
  // 10, and this loop rules out both.
  for (std::uint32_t j = y - 1; j <= y + 1; ++j)
    for (std::uint32_t i = x - 1; i <= x + 1; ++i)
      if (PixelOf(coverage, i, j).a != alpha) return false;
  return true;
}

// The pictures must all be at least kSize in each direction, as PixelOf does not check its
// indices; the test asserts this for the converter's picture before calling.
Difference Compare(const Bitmap& ours, const Bitmap& theirs, const Bitmap& coverage) {
  Difference d;
  long total = 0, inside = 0;
  for (std::uint32_t y = 0; y < kSize; ++y)
    for (std::uint32_t x = 0; x < kSize; ++x) {
      const Rgba a = PixelOf(ours, x, y), b = PixelOf(theirs, x, y);
      const int channels[] = {std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)};
      for (const int c : channels) total += c;
      // The skip comes after the sum, so pixels on the outlines still count towards the mean,
      // though not towards the worst difference.
      if (!AwayFromOutlines(coverage, x, y)) continue;
      ++inside;
      for (const int c : channels) d.worst_inside = std::max(d.worst_inside, c);
    }
  d.mean = static_cast<double>(total) / (kSize * kSize * 4);
  d.inside_share = static_cast<double>(inside) / (kSize * kSize);
  return d;
}

// A quadratic curve with (cx, cy) as its single control point, which is what Q draws in an SVG
// path, so the same three points serve in both.
Edge Curve(double x0, double y0, double cx, double cy, double x1, double y1, std::uint16_t fill1,
           std::uint16_t line = 0) {
  Edge edge = test::StraightEdge(Px(x0, y0), Px(x1, y1), 0, fill1, line);
  edge.control = Px(cx, cy);
  return edge;
}

// A gradient fill whose square, of `size` pixels, is turned by `degrees`
// and centred at (cx, cy); its matrix as the file would hold it, and the
// same matrix as SVG's gradientTransform (the square from -819.2 to 819.2,
// its twips as pixels).
struct GradientPlacement {
  Matrix matrix;
  std::string svg_transform;
};

// scale_x and rotate_skew0 share sx, scale_y and rotate_skew1 share sy, so the square is sized
// along its own axes and then turned.
GradientPlacement Placed(double size_x, double size_y, double degrees, double cx, double cy) {
  const double angle = degrees * 3.14159265358979 / 180;
  // The gradient square is 32768 units wide. A size of 100 pixels is 2000 twips, so the scale is
  // 2000 / 32768, about 0.061, and SVG's 819.2 lands 50 pixels from the centre.
  const double sx = size_x * kTwipsPerPixel / 32768, sy = size_y * kTwipsPerPixel / 32768;
  const auto fixed = [](double v) { return static_cast<std::int32_t>(std::lround(v * Matrix::kOne)); };
  GradientPlacement p;
  p.matrix = Matrix{.has_scale = true, .scale_x = fixed(sx * std::cos(angle)), .scale_y = fixed(sy * std::cos(angle)),
                    .has_rotate = true, .rotate_skew0 = fixed(sx * std::sin(angle)),
                    .rotate_skew1 = fixed(-sy * std::sin(angle)),
                    .translate_x = static_cast<std::int32_t>(std::lround(cx * kTwipsPerPixel)),
                    .translate_y = static_cast<std::int32_t>(std::lround(cy * kTwipsPerPixel))};
  // The SVG transform is taken from the rounded fixed-point matrix and not from the angle, so both
  // renderers work with the same rounding.
  const Affine a = AffineFrom(p.matrix);
  std::ostringstream svg;
  // 17 digits carry a double through text unchanged; the stream's default of 6 would shift the
  // gradient slightly.
  svg.precision(17);
  // Only the translation is divided by the twips in a pixel. The other four terms are ratios, and
  // stay the same when input and output are both measured in pixels.
  svg << "matrix(" << a.a << " " << a.b << " " << a.c << " " << a.d << " " << a.tx / kTwipsPerPixel << " "
      << a.ty / kTwipsPerPixel << ")";
  p.svg_transform = svg.str();
  return p;
}

// focal is 8.8 fixed point, a fraction of the radius: 256 would be the circle's edge.
FillStyle GradientFill(FillType type, const Matrix& matrix, std::vector<GradientRecord> records, SpreadMode spread,
                       std::int16_t focal = 0) {
  FillStyle fill;
  fill.type = type;
  fill.matrix = matrix;
  fill.gradient.spread = spread;
  fill.gradient.records = std::move(records);
  fill.gradient.focal_point = focal;
  return fill;
}

// svg holds the body alone, as Rendered adds the root element. The tolerance is 1 for solid
// colours and 3 for gradients.
struct Fixture {
  std::string name;
  ShapeEdges shape;
  std::string svg;
  int tolerance;  // away from the outlines
};

std::vector<Fixture> Fixtures() {
  std::vector<Fixture> fixtures;
  // Every gradient body has to define the id g that this rectangle refers to. Each fixture is a
  // document of its own, so the id can be used again.
  const std::string whole = "<rect x='0' y='0' width='120' height='120' fill='url(#g)'/>";
  // The rectangle's edges lie on the picture's border, so no outline crosses the gradient and all
  // but the border pixels are compared closely.
  const auto filling = [](FillStyle fill) {
    return Shape1(Layer({std::move(fill)}, {}, Rectangle(0, 0, 120, 120, 1)));
  };

  fixtures.push_back({"curved outline, colour with alpha",
                      Shape1(Layer({SolidFill({200, 40, 20, 180})}, {},
                                   {Curve(20, 60, 20, 20, 60, 20, 1), Curve(60, 20, 100, 20, 100, 60, 1),
                                    Curve(100, 60, 100, 100, 60, 100, 1), Curve(60, 100, 20, 100, 20, 60, 1)})),
                      "<path d='M 20 60 Q 20 20 60 20 Q 100 20 100 60 Q 100 100 60 100 Q 20 100 20 60 Z' "
                      "fill='rgb(200,40,20)' fill-opacity='0.70588235'/>",
                      1});
  // Both rectangles run the same way round, so the hole appears only under the even-odd rule;
  // non-zero winding would fill it.
  fixtures.push_back({"a ring, even-odd",
                      Shape1(Layer({SolidFill({20, 120, 220, 255})}, {},
                                   Joined({Rectangle(10, 10, 110, 110, 1), Rectangle(35, 35, 85, 85, 1)}))),
                      "<path d='M 10 10 H 110 V 110 H 10 Z M 35 35 H 85 V 85 H 35 Z' fill-rule='evenodd' "
                      "fill='rgb(20,120,220)'/>",
                      1});
  {
    // Record ratios run from 0 to 255 and SVG offsets from 0 to 1, hence 100 / 255. The gradient
    // reaches 50 pixels either side of the centre, which leaves the corners to the padding.
    const GradientPlacement p = Placed(100, 100, 30, 60, 60);
    fixtures.push_back({"linear gradient, turned, three records, pad",
                        filling(GradientFill(FillType::kLinearGradient, p.matrix,
                                             {{0, {255, 0, 0, 255}}, {100, {0, 200, 0, 255}}, {255, {0, 0, 255, 255}}},
                                             SpreadMode::kPad)),
                        "<defs><linearGradient id='g' gradientUnits='userSpaceOnUse' x1='-819.2' y1='0' x2='819.2' "
                        "y2='0' gradientTransform='" +
                            p.svg_transform + "'><stop offset='0' stop-color='rgb(255,0,0)'/><stop offset='" +
                            std::to_string(100 / 255.0) +
                            "' stop-color='rgb(0,200,0)'/><stop offset='1' stop-color='rgb(0,0,255)'/>"
                            "</linearGradient></defs>" +
                            whole,
                        3});
  }
  {
    // The radius is 30 pixels and the corners are about 85 from the centre, so the gradient is
    // reflected more than once before it reaches them.
    const GradientPlacement p = Placed(60, 60, 0, 60, 60);
    fixtures.push_back({"radial gradient, reflect",
                        filling(GradientFill(FillType::kRadialGradient, p.matrix,
                                             {{0, {255, 255, 0, 255}}, {255, {0, 0, 128, 255}}}, SpreadMode::kReflect)),
                        "<defs><radialGradient id='g' gradientUnits='userSpaceOnUse' cx='0' cy='0' r='819.2' "
                        "spreadMethod='reflect' gradientTransform='" +
                            p.svg_transform +
                            "'><stop offset='0' stop-color='rgb(255,255,0)'/><stop offset='1' "
                            "stop-color='rgb(0,0,128)'/></radialGradient></defs>" +
                            whole,
                        3});
  }
  {
    // The first and last records have the same colour, so the repeat makes no sudden step.
    // Coverage shows only the shape's outlines, so the pixels along such a step would be held to
    // the tolerance as well.
    const GradientPlacement p = Placed(80, 40, -20, 50, 70);
    fixtures.push_back(
        {"radial gradient, squashed and turned, repeat, alpha",
         filling(GradientFill(FillType::kRadialGradient, p.matrix,
                              {{0, {0, 128, 255, 255}}, {160, {255, 255, 255, 64}}, {255, {0, 128, 255, 255}}},
                              SpreadMode::kRepeat)),
         "<defs><radialGradient id='g' gradientUnits='userSpaceOnUse' cx='0' cy='0' r='819.2' "
         "spreadMethod='repeat' gradientTransform='" +
             p.svg_transform + "'><stop offset='0' stop-color='rgb(0,128,255)'/><stop offset='" +
             std::to_string(160 / 255.0) +
             "' stop-color='rgb(255,255,255)' stop-opacity='0.25098039'/><stop offset='1' "
             "stop-color='rgb(0,128,255)'/></radialGradient></defs>" +
             whole,
         3});
  }
  {
    // The focal point -192 is -0.75 in 8.8, and 0.75 × 819.2 gives the fx of -614.4.
    const GradientPlacement p = Placed(100, 100, 10, 60, 60);
    fixtures.push_back(
        {"focal gradient, pad",
         filling(GradientFill(FillType::kFocalRadialGradient, p.matrix,
                              {{0, {255, 255, 255, 255}}, {128, {255, 0, 128, 255}}, {255, {20, 0, 60, 255}}},
                              SpreadMode::kPad, -192)),
         "<defs><radialGradient id='g' gradientUnits='userSpaceOnUse' cx='0' cy='0' r='819.2' "
         "fx='-614.4' fy='0' gradientTransform='" +
             p.svg_transform + "'><stop offset='0' stop-color='rgb(255,255,255)'/><stop offset='" +
             std::to_string(128 / 255.0) +
             "' stop-color='rgb(255,0,128)'/><stop offset='1' stop-color='rgb(20,0,60)'/>"
             "</radialGradient></defs>" +
             whole,
         3});
  }
  {
    // 8 pixels wide, round caps and joins (a line style's defaults).
    std::vector<Edge> edges = Outline({{15, 100}, {40, 30}}, 0, 0, 1, false);
    // Outline makes only straight edges, so the path is put together in drawing order, each part
    // starting where the last one ended, to make (40, 30) and (80, 30) joins and not ends.
    edges.push_back(Curve(40, 30, 60, 0, 80, 30, 0, 1));
    const std::vector<Edge> rest = Outline({{80, 30}, {105, 100}}, 0, 0, 1, false);
    edges.insert(edges.end(), rest.begin(), rest.end());
    fixtures.push_back({"stroke of lines and a curve, round caps and joins",
                        Shape1(Layer({}, {Line(160, {30, 30, 30, 255})}, edges)),
                        "<path d='M 15 100 L 40 30 Q 60 0 80 30 L 105 100' fill='none' stroke='rgb(30,30,30)' "
                        "stroke-width='8' stroke-linecap='round' stroke-linejoin='round'/>",
                        1});
  }
  // The sharper corner, at (40, 30), has a miter ratio of about 2.8, under the limit of 4 (4 << 8
  // in 8.8). Past the limit the two would differ: SVG falls back to a bevel, while the painter
  // cuts the miter short.
  fixtures.push_back({"stroke with miter joins within their limit, square caps",
                      Shape1(Layer({},
                                   {Line(200, {0, 90, 40, 255},
                                         StrokeStyle{.start_cap = CapStyle::kSquare, .join = JoinStyle::kMiter,
                                                     .end_cap = CapStyle::kSquare, .miter_limit = 4 << 8})},
                                   Outline({{15, 95}, {40, 30}, {65, 95}, {95, 30}}, 0, 0, 1, false))),
                      "<path d='M 15 95 L 40 30 L 65 95 L 95 30' fill='none' stroke='rgb(0,90,40)' stroke-width='10' "
                      "stroke-linecap='square' stroke-linejoin='miter' stroke-miterlimit='4'/>",
                      1});
  // The stroke must be painted as one area: where it crosses itself at (60, 60) the alpha stays
  // 128, whereas painting the segments one over another would give about 192.
  fixtures.push_back({"half-transparent stroke crossing itself, bevel joins, no caps",
                      Shape1(Layer({},
                                   {Line(240, {128, 0, 255, 128},
                                         StrokeStyle{.start_cap = CapStyle::kNone, .join = JoinStyle::kBevel,
                                                     .end_cap = CapStyle::kNone})},
                                   Outline({{20, 20}, {100, 100}, {100, 20}, {20, 100}}, 0, 0, 1, false))),
                      "<path d='M 20 20 L 100 100 L 100 20 L 20 100' fill='none' stroke='rgb(128,0,255)' "
                      "stroke-opacity='0.50196078' stroke-width='12' stroke-linecap='butt' stroke-linejoin='bevel'/>",
                      1});
  return fixtures;
}

TEST(PainterAgainstLibrsvg, FixturesMatchAwayFromTheOutlines) {
  QUARRIMO_NEED(HaveRsvg(), "needs rsvg-convert on the PATH (Debian package librsvg2-bin)");
  const test::TempDir dir;
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    const Bitmap ours = PaintAt(f.shape, kSize, kSize);
    const Bitmap theirs = Rendered(f.svg, dir);
    // These are assertions and not expectations because Compare would read outside a smaller
    // picture, such as the empty one Rendered returns on failure.
    ASSERT_EQ(theirs.width, kSize);
    ASSERT_EQ(theirs.height, kSize);
    const Difference d = Compare(ours, theirs, Coverage(f.shape));
    // This trace lasts to the end of the loop's pass, so any of the three checks below that fails
    // prints all the measured figures.
    SCOPED_TRACE(::testing::Message() << d);
    EXPECT_LE(d.worst_inside, f.tolerance);
    // The mean takes in the outlines, where anti-aliasing differs: 0.5 over 57600 channels allows
    // a total difference of 28800.
    EXPECT_LE(d.mean, 0.5);
    EXPECT_GE(d.inside_share, 0.5) << "too few pixels compared";
  }
}

}  // namespace
}  // namespace quarrimo
