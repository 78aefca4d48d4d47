// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/painter.h"

#include <agg_basics.h>
#include <agg_conv_stroke.h>
#include <agg_curves.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_compound_aa.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "codec/pixels.h"
#include "platform/processor_time.h"

namespace quarrimo {
namespace {

using Colour8 = agg::rgba8;
using PixelFormat = agg::pixfmt_rgba32_pre;  // red, green, blue, alpha in memory, premultiplied
using BaseRenderer = agg::renderer_base<PixelFormat>;
// Clipping in floating point, before coordinates become the rasterizer's
// 24.8 fixed point: an outline far outside the picture stays exact inside it.
using FillRasterizer = agg::rasterizer_compound_aa<agg::rasterizer_sl_clip_dbl>;
using StrokeRasterizer = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>;

// Curves are flattened in pixels, within an eighth of one.
constexpr double kCurveScale = 4.0;
// Outlines are held within this many pixels of the picture's corner: far
// past any picture, and near enough that the rasterizer's clipping (in
// floating point, then 24.8 fixed point) and the stroker's offsets stay
// finite whatever transform a caller gives.
constexpr double kFar = 1 << 30;
// The stroker draws a round join or cap of a stroke w pixels wide in about
// 2.2 sqrt(w × scale) segments; past a width of some thousands of pixels its
// scale is lowered so that no arc takes more than about 500.
constexpr double kMostArcScale = 5e4;
// The compound rasterizer keeps a style in 16 bits.
constexpr std::size_t kStylesAtOnce = 32767;

struct PointD {
  double x = 0, y = 0;
};

PointD At(const Affine& t, const Point& p) {
  return {std::clamp(t.X(p.x, p.y), -kFar, kFar), std::clamp(t.Y(p.x, p.y), -kFar, kFar)};
}

bool Finite(const PointD& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

Colour8 Premultiplied(const Colour& c) {
  Colour8 colour(c.r, c.g, c.b, c.a);
  colour.premultiply();
  return colour;
}

std::uint8_t Byte(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// ---------------------------------------------------------------------------
// Gradients

double SrgbToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double LinearToSrgb(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

using GradientTable = std::array<Colour8, 256>;

// The 256 colours across a gradient, as players build them: the records
// are taken in their stored order, moving on by at most one record per
// entry, so a record whose ratio is below the one before it still gets its
// turn; two records of one ratio make a hard stop. The colours (and alpha
// apart) are interpolated straight, in linear light for a linear-RGB
// gradient. A gradient without records paints opaque black.
GradientTable TableOf(const Gradient& gradient) {
  GradientTable table;
  const std::vector<GradientRecord>& records = gradient.records;
  if (records.empty()) {
    table.fill(Colour8(0, 0, 0, 255));
    return table;
  }
  const bool linear_light = gradient.interpolation == InterpolationMode::kLinearRgb;
  const auto channel = [&](std::uint8_t c) { return linear_light ? SrgbToLinear(c / 255.0) : c / 255.0; };
  const auto back = [&](double c) { return 255 * (linear_light ? LinearToSrgb(c) : c); };
  std::size_t last = 0;
  for (int t = 0; t < 256; ++t) {
    if (last + 1 < records.size() && t > records[last + 1].ratio) ++last;
    const std::size_t next = std::min(last + 1, records.size() - 1);
    const GradientRecord& a = records[last];
    const GradientRecord& b = records[next];
    double f = 0;
    if (t <= a.ratio || a.ratio == b.ratio) {
      f = 0;
    } else if (t >= b.ratio) {
      f = 1;
    } else {
      f = (t - a.ratio) / static_cast<double>(b.ratio - a.ratio);
    }
    const auto mix = [&](std::uint8_t x, std::uint8_t y) { return back(channel(x) + (channel(y) - channel(x)) * f); };
    Colour8 colour(Byte(mix(a.colour.r, b.colour.r)), Byte(mix(a.colour.g, b.colour.g)),
                   Byte(mix(a.colour.b, b.colour.b)), Byte(a.colour.a + (b.colour.a - a.colour.a) * f));
    colour.premultiply();
    table[static_cast<std::size_t>(t)] = colour;
  }
  return table;
}

// A gradient's position (0 to 1 across its ratios) once spread.
double Spread(double t, SpreadMode spread) {
  if (std::isnan(t)) return 0;
  if (!std::isfinite(t)) return t > 0 ? 1 : 0;
  switch (spread) {
    case SpreadMode::kRepeat:
      return t - std::floor(t);
    case SpreadMode::kReflect: {
      const double m = std::fmod(std::fabs(t), 2.0);
      return m > 1 ? 2 - m : m;
    }
    case SpreadMode::kPad:
      break;
  }
  return std::clamp(t, 0.0, 1.0);
}

std::size_t TableIndex(double t) { return static_cast<std::size_t>(t * 255 + 0.5); }

// ---------------------------------------------------------------------------
// Bitmaps

int Clamped(double u, int size) {
  if (!(u >= 0)) return 0;  // NaN too
  if (u >= size) return size - 1;
  return static_cast<int>(u);
}

int Wrapped(double u, int size) {
  if (!std::isfinite(u)) return 0;
  u -= size * std::floor(u / size);
  return std::clamp(static_cast<int>(u), 0, size - 1);
}

// ---------------------------------------------------------------------------

// What a fill or a stroke is painted with: one colour, or a colour for each
// pixel, sampled at its centre. Colours are premultiplied.
class Paint {
 public:
  static Paint Solid(Colour8 colour) {
    Paint paint;
    paint.colour_ = colour;
    return paint;
  }

  static Paint Of(const FillStyle& fill, const Affine& twips_to_pixels, BitmapSource* bitmaps) {
    if (fill.type == FillType::kSolid) return Solid(Premultiplied(fill.colour));
    // The fill's matrix maps its own space (the gradient's square, the
    // bitmap's pixels) into the shape's twips; a pixel's centre is taken
    // back through both.
    const Affine to_pixels = twips_to_pixels.After(AffineFrom(fill.matrix));
    Affine from_pixels;
    const bool invertible = to_pixels.Invert(from_pixels);
    if (IsGradient(fill.type)) {
      Paint paint;
      paint.table_ = std::make_unique<GradientTable>(TableOf(fill.gradient));
      // Flattened to a line, the gradient's square leaves every point past
      // its end.
      if (!invertible) return Solid((*paint.table_)[255]);
      paint.kind_ = fill.type == FillType::kLinearGradient   ? Kind::kLinear
                    : fill.type == FillType::kRadialGradient ? Kind::kRadial
                                                              : Kind::kFocal;
      paint.spread_ = fill.gradient.spread.value_or(SpreadMode::kPad);
      // The square from -16384 to 16384 becomes -1 to 1.
      paint.to_space_ = Affine::Scale(1 / 16384.0, 1 / 16384.0).After(from_pixels);
      // Players keep the focal point inside the circle.
      paint.focal_ = std::clamp(fill.gradient.focal_point / 256.0, -0.98, 0.98);
      return paint;
    }
    const Bitmap* bitmap = bitmaps != nullptr ? bitmaps->Find(fill.bitmap_id) : nullptr;
    constexpr auto kMostSide = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
    if (bitmap == nullptr || bitmap->width == 0 || bitmap->height == 0 || bitmap->width > kMostSide ||
        bitmap->height > kMostSide || bitmap->rgba.size() / 4 / bitmap->width < bitmap->height)
      return Solid(Colour8(255, 0, 0, 255));
    if (!invertible) return Solid(Colour8(0, 0, 0, 0));
    Paint paint;
    paint.kind_ = Kind::kBitmap;
    paint.bitmap_ = bitmap;
    paint.to_space_ = from_pixels;
    paint.repeat_ = fill.type == FillType::kRepeatingBitmap || fill.type == FillType::kNonSmoothedRepeatingBitmap;
    paint.smooth_ = fill.type == FillType::kRepeatingBitmap || fill.type == FillType::kClippedBitmap;
    return paint;
  }

  bool solid() const { return kind_ == Kind::kSolid; }
  const Colour8& colour() const { return colour_; }

  void Generate(Colour8* span, int x, int y, unsigned length) const {
    const Affine& m = to_space_;
    const double cx = x + 0.5, cy = y + 0.5;
    double u = m.X(cx, cy), v = m.Y(cx, cy);
    const GradientTable& table = table_ ? *table_ : kNoTable;
    switch (kind_) {
      case Kind::kSolid:
        std::fill(span, span + length, colour_);
        return;
      case Kind::kLinear:
        for (unsigned i = 0; i < length; ++i, u += m.a) span[i] = table[TableIndex(Spread((u + 1) / 2, spread_))];
        return;
      case Kind::kRadial:
        for (unsigned i = 0; i < length; ++i, u += m.a, v += m.b)
          span[i] = table[TableIndex(Spread(std::sqrt(u * u + v * v), spread_))];
        return;
      case Kind::kFocal:
        for (unsigned i = 0; i < length; ++i, u += m.a, v += m.b)
          span[i] = table[TableIndex(Spread(Focal(u, v), spread_))];
        return;
      case Kind::kBitmap:
        if (smooth_) {
          for (unsigned i = 0; i < length; ++i, u += m.a, v += m.b) span[i] = Bilinear(u, v);
        } else {
          for (unsigned i = 0; i < length; ++i, u += m.a, v += m.b) span[i] = Nearest(u, v);
        }
        return;
    }
  }

 private:
  enum class Kind { kSolid, kLinear, kRadial, kFocal, kBitmap };

  // How far along from the focal point to the circle (radius 1) the point
  // (u, v) lies, on the ray from the focal point through it.
  double Focal(double u, double v) const {
    const double dx = u - focal_, dy = v;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) return 0;
    const double ux = dx / length, uy = dy / length;
    return length / (std::sqrt(1 - focal_ * focal_ * uy * uy) - focal_ * ux);
  }

  // A bitmap's pixel, its colours kept within its alpha (which premultiplied
  // data cannot exceed, whatever a movie's bytes say).
  Colour8 Texel(int i, int j) const {
    const std::uint8_t* p = bitmap_->rgba.data() + (static_cast<std::size_t>(j) * bitmap_->width + i) * 4;
    return Colour8(std::min(p[0], p[3]), std::min(p[1], p[3]), std::min(p[2], p[3]), p[3]);
  }

  int Column(double u) const {
    const int w = static_cast<int>(bitmap_->width);
    return repeat_ ? Wrapped(u, w) : Clamped(u, w);
  }
  int Row(double v) const {
    const int h = static_cast<int>(bitmap_->height);
    return repeat_ ? Wrapped(v, h) : Clamped(v, h);
  }

  Colour8 Nearest(double u, double v) const { return Texel(Column(u), Row(v)); }

  // Between the four pixels whose centres surround (u, v).
  Colour8 Bilinear(double u, double v) const {
    u -= 0.5;
    v -= 0.5;
    const double fu = std::floor(u), fv = std::floor(v);
    const unsigned wx = std::isfinite(u) ? static_cast<unsigned>((u - fu) * 256 + 0.5) : 0;
    const unsigned wy = std::isfinite(v) ? static_cast<unsigned>((v - fv) * 256 + 0.5) : 0;
    const int i0 = Column(fu), i1 = Column(fu + 1), j0 = Row(fv), j1 = Row(fv + 1);
    const Colour8 c00 = Texel(i0, j0), c10 = Texel(i1, j0), c01 = Texel(i0, j1), c11 = Texel(i1, j1);
    const auto mix = [&](unsigned a, unsigned b, unsigned c, unsigned d) {
      const unsigned top = a * (256 - wx) + b * wx, bottom = c * (256 - wx) + d * wx;
      return static_cast<std::uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
    };
    return Colour8(mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g), mix(c00.b, c10.b, c01.b, c11.b),
                   mix(c00.a, c10.a, c01.a, c11.a));
  }

  Kind kind_ = Kind::kSolid;
  Colour8 colour_{0, 0, 0, 0};
  Affine to_space_;
  // Gradients (a kilobyte, kept apart: a layer may have thousands of fills):
  static inline const GradientTable kNoTable{};
  std::unique_ptr<GradientTable> table_;
  SpreadMode spread_ = SpreadMode::kPad;
  double focal_ = 0;
  // Bitmaps:
  const Bitmap* bitmap_ = nullptr;
  bool repeat_ = false;
  bool smooth_ = false;
};

// The compound rasterizer's style handler: its styles are the layer's fills
// in use, numbered from 0.
class FillStyles {
 public:
  explicit FillStyles(const std::vector<Paint>& paints, std::size_t first) : paints_(paints), first_(first) {}
  bool is_solid(unsigned style) const { return paints_[first_ + style].solid(); }
  const Colour8& color(unsigned style) const { return paints_[first_ + style].colour(); }
  void generate_span(Colour8* span, int x, int y, unsigned length, unsigned style) const {
    paints_[first_ + style].Generate(span, x, y, length);
  }

 private:
  const std::vector<Paint>& paints_;
  std::size_t first_;
};

// A stroke's span generator.
class StrokeSpans {
 public:
  explicit StrokeSpans(const Paint& paint) : paint_(paint) {}
  void prepare() {}
  void generate(Colour8* span, int x, int y, unsigned length) const { paint_.Generate(span, x, y, length); }

 private:
  const Paint& paint_;
};

// Where outlines can be seen: the picture, and around it as far as a stroke
// reaches (or an edge's anti-aliasing).
struct View {
  double x0, y0, x1, y1;

  View Around(double reach) const { return {x0 - reach, y0 - reach, x1 + reach, y1 + reach}; }
  // Whether the triangle a, b, c lies wholly outside.
  bool Misses(const PointD& a, const PointD& b, const PointD& c) const {
    return std::max({a.x, b.x, c.x}) < x0 || std::min({a.x, b.x, c.x}) > x1 || std::max({a.y, b.y, c.y}) < y0 ||
           std::min({a.y, b.y, c.y}) > y1;
  }
};

// Flattens curves into polylines within an eighth of a pixel wherever their
// hulls come into a view, and as their chords elsewhere: a chord lies
// within the hull too, so that changes nothing that can be seen, and a
// curve of a shape scaled up a million times is no slower to paint than
// one inside the picture. A paint flattens at most kMostPoints points
// finely, more than the most detailed shapes need; curves past those are
// chords, so that no shape, however made, takes more time or memory than
// that (a tenth of a second, some 70 MB).
class Flattener {
 public:
  static constexpr std::size_t kMostPoints = std::size_t{1} << 20;

  // The curve from `from` through `control` to `to`, its points but `from`
  // each given to `line_to`.
  template <class LineTo>
  void Curve(const PointD& from, const PointD& control, const PointD& to, const View& view, LineTo&& line_to,
             int depth = 0) {
    if (left_ == 0 || view.Misses(from, control, to)) {
      line_to(to.x, to.y);
      return;
    }
    // A large curve is halved first, so that only its parts near the view
    // are flattened finely.
    const double size = std::max(std::max({from.x, control.x, to.x}) - std::min({from.x, control.x, to.x}),
                                 std::max({from.y, control.y, to.y}) - std::min({from.y, control.y, to.y}));
    if (size > kLargestFlattened && depth < 48) {
      --left_;
      const PointD a{(from.x + control.x) / 2, (from.y + control.y) / 2};
      const PointD b{(control.x + to.x) / 2, (control.y + to.y) / 2};
      const PointD middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
      Curve(from, a, middle, view, line_to, depth + 1);
      Curve(middle, b, to, view, line_to, depth + 1);
      return;
    }
    agg::curve3 curve;
    curve.approximation_scale(kCurveScale);
    curve.init(from.x, from.y, control.x, control.y, to.x, to.y);
    double x = 0, y = 0;
    curve.rewind(0);
    for (unsigned cmd = curve.vertex(&x, &y); !agg::is_stop(cmd); cmd = curve.vertex(&x, &y))
      if (!agg::is_move_to(cmd)) {
        line_to(x, y);
        if (left_ > 0) --left_;
      }
  }

 private:
  static constexpr double kLargestFlattened = 1024;  // pixels
  std::size_t left_ = kMostPoints;
};

// ---------------------------------------------------------------------------
// Strokes

agg::line_cap_e CapOf(std::optional<CapStyle> cap) {
  switch (cap.value_or(CapStyle::kRound)) {
    case CapStyle::kNone:
      return agg::butt_cap;
    case CapStyle::kSquare:
      return agg::square_cap;
    case CapStyle::kRound:
      break;
  }
  return agg::round_cap;
}

// The stroke's width in pixels: its twips scaled as the shape is (by the
// transform's mean scale, or only the vertical or horizontal one when the
// other is not to scale it, or not at all), and never below one pixel.
double StrokeWidth(const LineStyle& line, const Affine& t) {
  double scale = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
  if (line.stroke.no_h_scale && line.stroke.no_v_scale) {
    scale = 1 / kTwipsPerPixel;
  } else if (line.stroke.no_h_scale) {
    scale = std::hypot(t.c, t.d);
  } else if (line.stroke.no_v_scale) {
    scale = std::hypot(t.a, t.b);
  }
  const double width = line.width * scale;
  return std::isfinite(width) ? std::clamp(width, 1.0, kFar) : 1.0;
}

// The edges of one line style that follow each other without the pen
// moving, in the order drawn.
struct Polyline {
  std::vector<const Edge*> edges;
  // Back where it began, having gone somewhere.
  bool Closed() const {
    if (!(edges.front()->from == edges.back()->to)) return false;
    return std::any_of(edges.begin(), edges.end(), [](const Edge* e) {
      return !(e->to == e->from) || (e->control && !(*e->control == e->from));
    });
  }
};

std::vector<Polyline> PolylinesOf(const std::vector<const Edge*>& edges) {
  std::vector<Polyline> lines;
  for (const Edge* edge : edges) {
    if (lines.empty() || !(lines.back().edges.back()->to == edge->from)) lines.emplace_back();
    lines.back().edges.push_back(edge);
  }
  return lines;
}

double SignedArea(const std::vector<PointD>& polygon) {
  double area = 0;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
    area += (polygon[j].x - polygon[i].x) * (polygon[j].y + polygon[i].y);
  return area;
}

// The shape of a cap at `end` of a stroke `half` a width wide, its line
// coming from the direction opposite to `out` (a unit vector): a disc, or a
// square that reaches past the end. Both reach back over the stroke, whose
// own end is cut square; the rasterizer joins them without a seam once
// they turn the same way round as the stroke's outline (`turn`).
std::vector<PointD> CapShape(const PointD& end, const PointD& out, double half, agg::line_cap_e cap, double turn) {
  std::vector<PointD> shape;
  if (cap == agg::round_cap) {
    // Within an eighth of a pixel of the circle (step 0 for a huge one: the most points).
    const double step = 2 * std::acos(std::max(-1.0, 1 - 0.125 / std::max(half, 0.125)));
    const int n = static_cast<int>(std::clamp(std::ceil(2 * agg::pi / step), 8.0, 1024.0));
    for (int i = 0; i < n; ++i) {
      const double a = 2 * agg::pi * i / n;
      shape.push_back({end.x + half * std::cos(a), end.y + half * std::sin(a)});
    }
  } else if (cap == agg::square_cap) {
    const double ox = out.x * half, oy = out.y * half;
    shape = {{end.x + ox - oy, end.y + oy + ox},
             {end.x + ox + oy, end.y + oy - ox},
             {end.x - ox + oy, end.y - oy - ox},
             {end.x - ox - oy, end.y - oy + ox}};
  }
  if (!shape.empty() && turn != 0 && (SignedArea(shape) > 0) != (turn > 0)) std::reverse(shape.begin(), shape.end());
  return shape;
}

void AddPolygon(StrokeRasterizer& ras, const std::vector<PointD>& polygon) {
  if (polygon.empty()) return;
  ras.move_to_d(polygon[0].x, polygon[0].y);
  for (std::size_t i = 1; i < polygon.size(); ++i) ras.line_to_d(polygon[i].x, polygon[i].y);
  ras.close_polygon();
}

// Adds one polyline's stroke to `ras`.
void AddStroke(StrokeRasterizer& ras, const Polyline& line, const LineStyle& style, const Affine& t, double width,
               const View& picture, Flattener& flattener) {
  const JoinStyle join = style.stroke.join.value_or(JoinStyle::kRound);
  const double miter_limit = std::max(1.0, style.stroke.miter_limit / 256.0);
  const double half = width / 2;
  // How far from its line a stroke reaches: a miter up to its limit, a
  // square cap to its corners.
  const View view = picture.Around(half * std::max(join == JoinStyle::kMiter ? miter_limit : 1.0, 1.5) + 2);

  // The line flattened, each point once.
  std::vector<PointD> points;
  const auto line_to = [&](double x, double y) {
    if (points.back().x != x || points.back().y != y) points.push_back({x, y});
  };
  points.push_back(At(t, line.edges.front()->from));
  if (!Finite(points[0])) return;
  for (const Edge* edge : line.edges) {
    const PointD to = At(t, edge->to);
    if (!Finite(to)) return;
    if (edge->control) {
      const PointD control = At(t, *edge->control);
      if (!Finite(control)) return;
      flattener.Curve(points.back(), control, to, view, line_to);
    } else {
      line_to(to.x, to.y);
    }
  }
  const bool closed = line.Closed() && !style.stroke.no_close;
  agg::path_storage path;
  path.move_to(points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) path.line_to(points[i].x, points[i].y);
  if (closed) path.close_polygon();

  agg::conv_stroke<agg::path_storage> stroke(path);
  stroke.width(width);
  stroke.approximation_scale(std::min(kCurveScale, kMostArcScale / width));
  switch (join) {
    case JoinStyle::kBevel:
      stroke.line_join(agg::bevel_join);
      break;
    case JoinStyle::kMiter:
      stroke.line_join(agg::miter_join);
      stroke.miter_limit(miter_limit);
      break;
    case JoinStyle::kRound:
      stroke.line_join(agg::round_join);
      break;
  }
  const agg::line_cap_e start_cap = CapOf(style.stroke.start_cap), end_cap = CapOf(style.stroke.end_cap);
  if (closed) {
    ras.add_path(stroke);
    return;
  }
  if (points.size() < 2) {
    // A line of no length is a dot of its start cap, as players draw it.
    AddPolygon(ras, CapShape(points[0], {1, 0}, half, start_cap, 0));
    return;
  }
  if (start_cap == end_cap) {
    stroke.line_cap(start_cap);
    ras.add_path(stroke);
    return;
  }
  // Different caps at the two ends, which the stroker cannot draw: the line
  // cut square, and each cap added as a shape of its own.
  stroke.line_cap(agg::butt_cap);
  std::vector<PointD> outline;
  double x = 0, y = 0;
  stroke.rewind(0);
  for (unsigned cmd = stroke.vertex(&x, &y); !agg::is_stop(cmd); cmd = stroke.vertex(&x, &y))
    if (agg::is_vertex(cmd)) outline.push_back({x, y});
  if (outline.size() < 3) return;
  AddPolygon(ras, outline);
  const double turn = SignedArea(outline);
  const auto out = [](const PointD& end, const PointD& before) {
    const double dx = end.x - before.x, dy = end.y - before.y, d = std::hypot(dx, dy);
    return PointD{dx / d, dy / d};
  };
  AddPolygon(ras, CapShape(points.front(), out(points[0], points[1]), half, start_cap, turn));
  AddPolygon(ras, CapShape(points.back(), out(points.back(), points[points.size() - 2]), half, end_cap, turn));
}

// ---------------------------------------------------------------------------

// A scanline whose every cell is wholly covered or not at all: the
// rasterizers' coverage taken at half a pixel. The compound rasterizer
// shares an edge's pixels between the fills on its sides, so one of them
// takes each pixel whole and no seam opens between them.
class AliasedScanline : public agg::scanline_u8 {
 public:
  void add_cell(int x, unsigned cover) { agg::scanline_u8::add_cell(x, Whole(cover)); }
  void add_span(int x, unsigned length, unsigned cover) { agg::scanline_u8::add_span(x, length, Whole(cover)); }

 private:
  static unsigned Whole(unsigned cover) { return cover >= agg::cover_full / 2 + 1 ? agg::cover_full : 0; }
};

// What the scanline renderers draw through: spans in the whole picture's
// pixels, drawn into the part that the picture holds (shifted by its
// origin, clipped to it). The rasterizer, the curves and the span
// generators all work in the whole picture's pixels, so a part holds what
// the same pixels of the whole would.
class PartRenderer {
 public:
  using color_type = Colour8;

  PartRenderer(PixelFormat& pixels, const PixelBox& part)
      : base_(pixels), x_(static_cast<int>(part.x0)), y_(static_cast<int>(part.y0)) {}

  void blend_hline(int x1, int y, int x2, const Colour8& c, agg::cover_type cover) {
    base_.blend_hline(x1 - x_, y - y_, x2 - x_, c, cover);
  }
  void blend_solid_hspan(int x, int y, int length, const Colour8& c, const agg::cover_type* covers) {
    base_.blend_solid_hspan(x - x_, y - y_, length, c, covers);
  }
  void blend_color_hspan(int x, int y, int length, const Colour8* colours, const agg::cover_type* covers,
                         agg::cover_type cover = agg::cover_full) {
    base_.blend_color_hspan(x - x_, y - y_, length, colours, covers, cover);
  }

 private:
  BaseRenderer base_;
  int x_, y_;
};

class Painter {
 public:
  Painter(Bitmap& picture, const PixelBox& part, std::uint32_t whole_width, std::uint32_t whole_height,
          const Affine& t, BitmapSource* bitmaps, const PaintOptions& options)
      : buffer_(picture.rgba.data(), picture.width, picture.height, static_cast<int>(picture.width * 4)),
        pixels_(buffer_),
        renderer_(pixels_, part),
        t_(t),
        bitmaps_(bitmaps),
        view_{0, 0, static_cast<double>(whole_width), static_cast<double>(whole_height)},
        anti_aliased_(options.anti_aliased) {
    fills_.clip_box(0, 0, whole_width, whole_height);
    fills_.filling_rule(options.non_zero_winding ? agg::fill_non_zero : agg::fill_even_odd);
    fills_.layer_order(agg::layer_direct);
    strokes_.clip_box(0, 0, whole_width, whole_height);
    strokes_.filling_rule(agg::fill_non_zero);
  }

  void PaintLayer(const ShapeLayer& layer) {
    PaintFills(layer);
    PaintStrokes(layer);
  }

 private:
  void PaintFills(const ShapeLayer& layer) {
    const std::size_t count = layer.styles.fills.size();
    // The fills in use, in the order of their indices, each numbered.
    std::vector<int> number(count + 1, -1);
    std::vector<std::uint16_t> used;
    for (const Edge& edge : layer.edges)
      for (const std::uint16_t fill : {edge.fill0, edge.fill1})
        if (fill >= 1 && fill <= count && number[fill] < 0) {
          number[fill] = 0;
          used.push_back(fill);
        }
    if (used.empty()) return;
    std::sort(used.begin(), used.end());
    std::vector<Paint> paints;
    paints.reserve(used.size());
    for (std::size_t i = 0; i < used.size(); ++i) {
      number[used[i]] = static_cast<int>(i);
      paints.push_back(Paint::Of(layer.styles.fills[used[i] - 1], t_, bitmaps_));
    }
    // More fills than the rasterizer numbers are painted some at a time.
    for (std::size_t first = 0; first < used.size(); first += kStylesAtOnce) {
      const std::size_t last = std::min(used.size(), first + kStylesAtOnce);
      const auto style = [&](std::uint16_t fill) {
        const int n = fill >= 1 && fill <= count ? number[fill] : -1;
        return n >= static_cast<int>(first) && n < static_cast<int>(last) ? n - static_cast<int>(first) : -1;
      };
      fills_.reset();
      bool any = false;
      for (const Edge& edge : layer.edges) {
        const int left = style(edge.fill0), right = style(edge.fill1);
        if (left == right) continue;  // no fill, or the same fill on both sides: it bounds nothing
        const PointD from = At(t_, edge.from), to = At(t_, edge.to);
        const PointD control = edge.control ? At(t_, *edge.control) : from;
        if (!Finite(from) || !Finite(to) || !Finite(control)) continue;
        fills_.styles(left, right);
        fills_.move_to_d(from.x, from.y);
        if (edge.control) {
          flattener_.Curve(from, control, to, view_.Around(2), [&](double x, double y) { fills_.line_to_d(x, y); });
        } else {
          fills_.line_to_d(to.x, to.y);
        }
        any = true;
      }
      if (!any) continue;
      FillStyles styles(paints, first);
      if (anti_aliased_) {
        agg::render_scanlines_compound_layered(fills_, scanline_, renderer_, spans_, styles);
      } else {
        agg::render_scanlines_compound_layered(fills_, aliased_, renderer_, spans_, styles);
      }
    }
  }

  void PaintStrokes(const ShapeLayer& layer) {
    const std::size_t count = layer.styles.lines.size();
    std::vector<std::vector<const Edge*>> by_line(count + 1);
    for (const Edge& edge : layer.edges)
      if (edge.line >= 1 && edge.line <= count) by_line[edge.line].push_back(&edge);
    for (std::size_t line = 1; line <= count; ++line) {
      if (by_line[line].empty()) continue;
      const LineStyle& style = layer.styles.lines[line - 1];
      const double width = StrokeWidth(style, t_);
      strokes_.reset();
      for (const Polyline& polyline : PolylinesOf(by_line[line]))
        AddStroke(strokes_, polyline, style, t_, width, view_, flattener_);
      if (style.fill) {
        const Paint paint = Paint::Of(*style.fill, t_, bitmaps_);
        StrokeSpans spans(paint);
        if (anti_aliased_) {
          agg::render_scanlines_aa(strokes_, scanline_, renderer_, spans_, spans);
        } else {
          agg::render_scanlines_aa(strokes_, aliased_, renderer_, spans_, spans);
        }
      } else if (anti_aliased_) {
        agg::render_scanlines_aa_solid(strokes_, scanline_, renderer_, Premultiplied(style.colour));
      } else {
        agg::render_scanlines_aa_solid(strokes_, aliased_, renderer_, Premultiplied(style.colour));
      }
    }
  }

  agg::rendering_buffer buffer_;
  PixelFormat pixels_;
  PartRenderer renderer_;
  const Affine& t_;
  BitmapSource* bitmaps_;
  View view_;
  bool anti_aliased_;
  Flattener flattener_;
  FillRasterizer fills_;
  StrokeRasterizer strokes_;
  agg::scanline_u8 scanline_;
  AliasedScanline aliased_;
  agg::span_allocator<Colour8> spans_;
};

}  // namespace

PixelBox PaintedBox(const ShapeEdges& edges, const Affine& twips_to_pixels) {
  double x0 = kFar, y0 = kFar, x1 = -kFar, y1 = -kFar;
  double reach = 0;
  const auto take = [&](const Point& p) {
    const PointD d = At(twips_to_pixels, p);
    if (!Finite(d)) return false;
    x0 = std::min(x0, d.x);
    y0 = std::min(y0, d.y);
    x1 = std::max(x1, d.x);
    y1 = std::max(y1, d.y);
    return true;
  };
  for (const ShapeLayer& layer : edges.layers) {
    const std::size_t fills = layer.styles.fills.size(), lines = layer.styles.lines.size();
    std::vector<bool> stroked(lines + 1, false);
    for (const Edge& edge : layer.edges) {
      const bool filled = (edge.fill0 >= 1 && edge.fill0 <= fills) || (edge.fill1 >= 1 && edge.fill1 <= fills);
      const bool line = edge.line >= 1 && edge.line <= lines;
      if (!filled && !line) continue;
      // The painter passes over an edge it cannot place; a stroke starts
      // again after it, but where, this box need not know exactly.
      take(edge.from);
      take(edge.to);
      if (edge.control) take(*edge.control);
      if (line) stroked[edge.line] = true;
    }
    for (std::size_t i = 1; i <= lines; ++i) {
      if (!stroked[i]) continue;
      const LineStyle& style = layer.styles.lines[i - 1];
      const bool miter = style.stroke.join.value_or(JoinStyle::kRound) == JoinStyle::kMiter;
      const double miter_limit = std::max(1.0, style.stroke.miter_limit / 256.0);
      // As AddStroke reaches, and a pixel more.
      reach = std::max(reach, StrokeWidth(style, twips_to_pixels) / 2 * std::max(miter ? miter_limit : 1.0, 1.5) + 3);
    }
  }
  if (x0 > x1 || y0 > y1) return {};
  // A pixel beyond the points for the coverage of the pixels they lie in.
  const auto outward = [](double v, double by) {
    return static_cast<std::int64_t>(std::clamp(std::floor(v + by), -double{kPaintMostSide}, 2.0 * kPaintMostSide));
  };
  return {outward(x0, -reach - 1), outward(y0, -reach - 1), outward(x1, reach + 2), outward(y1, reach + 2)};
}

std::uint64_t PaintBytes(std::uint32_t width, std::uint32_t height) {
  return std::uint64_t{width} * height * 4;
}

Canvas::Canvas(std::uint32_t width, std::uint32_t height, std::uint64_t max_pixels)
    : Canvas(PixelBox{0, 0, width, height}, width, height, max_pixels) {}

Canvas::Canvas(const PixelBox& part, std::uint32_t whole_width, std::uint32_t whole_height, std::uint64_t max_pixels)
    : whole_width_(whole_width), whole_height_(whole_height) {
  if (whole_width > kPaintMostSide || whole_height > kPaintMostSide)
    throw PaintRefused(whole_width, whole_height, max_pixels);
  part_ = part.Within(PixelBox{0, 0, whole_width, whole_height});
  const std::uint32_t width = part_.Width(), height = part_.Height();
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (pixels > max_pixels) throw PaintRefused(width, height, max_pixels);
  picture_ = Bitmap{width, height, Bytes(pixels * 4, 0)};
}

void Canvas::Paint(const ShapeEdges& edges, const Affine& twips_to_pixels, BitmapSource* bitmaps,
                   bool non_zero_winding) {
  // A frame of thousands of shapes is where the time of one picture goes:
  // its limit is looked at once a shape.
  CheckProcessorTime();
  if (picture_.rgba.empty()) return;
  Painter painter(picture_, part_, whole_width_, whole_height_, twips_to_pixels, bitmaps,
                  PaintOptions{.non_zero_winding = non_zero_winding, .anti_aliased = anti_aliased_});
  for (const ShapeLayer& layer : edges.layers) painter.PaintLayer(layer);
}

Bitmap PaintShape(const ShapeEdges& edges, const Affine& twips_to_pixels, std::uint32_t width, std::uint32_t height,
                  BitmapSource* bitmaps, const PaintOptions& options) {
  Canvas canvas(width, height, options.max_pixels);
  canvas.set_anti_aliased(options.anti_aliased);
  canvas.Paint(edges, twips_to_pixels, bitmaps, options.non_zero_winding);
  return canvas.Take();
}

void ToStraightAlpha(Bitmap& picture) { UnpremultiplyRgba(picture.rgba); }

}  // namespace quarrimo
