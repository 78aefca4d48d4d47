// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/svg_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "codec/pixels.h"
#include "codec/png_writer.h"
#include "render/geometry.h"

namespace quarrimo {
namespace {

// The gradients' square: -16384 to 16384, which the fill's matrix maps
// to the shape's twips.
constexpr double kGradientHalf = 16384;

// Every number of the document: the shortest decimal that reads back as the
// same double, without the locale's say (a twip count over 20 comes out as
// its exact decimal, at most two places). No "-0", no exponent for what a
// shape can hold.
void AppendNumber(std::string& out, double value) {
  if (value == 0 || !std::isfinite(value)) {
    out += '0';
    return;
  }
  char buffer[400];  // room for the longest fixed-point double
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  out.append(buffer, error == std::errc() ? end : buffer);
}

// The one place text enters the document: attribute values, escaped.
void AppendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
}

std::string Number(double value) {
  std::string s;
  AppendNumber(s, value);
  return s;
}

std::string Px(std::int64_t twips) { return Number(static_cast<double>(twips) / kTwipsPerPixel); }

using Element = SvgElement;

// An SVG affine transform from one of ours.
std::string MatrixText(const Affine& t) {
  return "matrix(" + Number(t.a) + ' ' + Number(t.b) + ' ' + Number(t.c) + ' ' + Number(t.d) + ' ' + Number(t.tx) +
         ' ' + Number(t.ty) + ')';
}

// A fill's matrix, which maps its gradient square or bitmap pixels to the
// shape's twips, as a transform to pixels (divided, not multiplied by a
// twentieth, which no double holds: a translation of 3029 twips is 151.45).
Affine ToPixels(const Matrix& m) {
  const Affine t = AffineFrom(m);
  const double k = kTwipsPerPixel;
  return {t.a / k, t.b / k, t.c / k, t.d / k, t.tx / k, t.ty / k};
}

void AppendPath(std::string& d, const Contour& contour, bool close) {
  const auto point = [&](Point p) {
    d += Px(p.x);
    d += ' ';
    d += Px(p.y);
  };
  d += 'M';
  point(contour.start);
  for (const PathSegment& s : contour.segments) {
    if (s.control) {
      d += 'Q';
      point(*s.control);
      d += ' ';
    } else {
      d += 'L';
    }
    point(s.to);
  }
  if (close && contour.Closed()) d += 'Z';
}

// ---------------------------------------------------------------------------
// Gradients

double ToLinear(std::uint8_t v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint8_t FromLinear(double c) {
  const double s = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::clamp(std::lround(s * 255), 0l, 255l));
}

std::uint8_t Mix(std::uint8_t a, std::uint8_t b, double t) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(a + (b - a) * t), 0l, 255l));
}

// The colour between two stops at `t`, in linear light or in sRGB as the
// gradient says.
Colour Between(const Colour& a, const Colour& b, double t, bool linear) {
  if (!linear) return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
  const auto channel = [&](std::uint8_t x, std::uint8_t y) {
    return FromLinear(ToLinear(x) + (ToLinear(y) - ToLinear(x)) * t);
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), Mix(a.a, b.a, t)};
}

// The records in order of ratio as a renderer must take them: a ratio
// below the one before is raised to it, as SVG does with its offsets.
std::vector<GradientRecord> Ordered(const Gradient& g) {
  std::vector<GradientRecord> records = g.records;
  for (std::size_t i = 1; i < records.size(); ++i) records[i].ratio = std::max(records[i].ratio, records[i - 1].ratio);
  return records;
}

bool IsLinearRgb(const Gradient& g) { return g.interpolation == InterpolationMode::kLinearRgb; }

// The gradient's colour at `ratio`, beyond its ends its end colours.
Colour ColourAt(const Gradient& g, double ratio) {
  const std::vector<GradientRecord> r = Ordered(g);
  if (ratio <= r.front().ratio) return r.front().colour;
  for (std::size_t i = 1; i < r.size(); ++i)
    if (ratio <= r[i].ratio) {
      const double span = r[i].ratio - r[i - 1].ratio;
      return Between(r[i - 1].colour, r[i].colour, span == 0 ? 1 : (ratio - r[i - 1].ratio) / span, IsLinearRgb(g));
    }
  return r.back().colour;
}

std::string Base64(const Bytes& bytes);

// ---------------------------------------------------------------------------

struct Paint {
  std::string value;  // a colour or url(#id)
  double opacity = 1;
};

Paint Solid(const Colour& c) { return {SvgColour(c), c.a / 255.0}; }

// A bitmap fill whose bitmap the movie does not define (files often name
// 65535 for none) or that cannot be decoded: players fill it solid red,
// and so it is drawn here rather than left out.
const Colour kMissingBitmap{255, 0, 0, 255};

// The document's opening: the XML declaration and the <svg> element, its
// view box `view` at one pixel a user unit.
void OpenDocument(std::string& doc, const TwipsRect& view) {
  doc += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::int64_t width = std::max<std::int64_t>(view.Width(), 0);
  const std::int64_t height = std::max<std::int64_t>(std::int64_t{view.y_max} - view.y_min, 0);
  Element(doc, "svg")
      .Attr("xmlns", "http://www.w3.org/2000/svg")
      .Attr("xmlns:xlink", "http://www.w3.org/1999/xlink")
      .Attr("version", "1.1")
      .Attr("width", Px(width) + "px")
      .Attr("height", Px(height) + "px")
      .Attr("viewBox", Px(view.x_min) + ' ' + Px(view.y_min) + ' ' + Px(width) + ' ' + Px(height))
      .Open();
}

class SvgWriter {
 public:
  // Every id of the shape's paint servers begins with `id_prefix`; `placed`
  // is where the document draws the shape (its twips to the document's),
  // for the widths of its strokes.
  SvgWriter(const TwipsRect& bounds, BitmapSource* bitmaps, const SvgOptions& options, std::string_view id_prefix = {},
            const Affine& placed = {})
      : bounds_(bounds), bitmaps_(bitmaps), options_(options), id_prefix_(id_prefix), placed_(placed) {}

  std::string Document(const ShapePaths& paths) {
    Paths(paths);
    std::string doc;
    doc.reserve(body_.size() + defs_.size() + 400);
    OpenDocument(doc, bounds_);
    if (!defs_.empty()) {
      doc += "<defs>\n";
      doc += defs_;
      doc += "</defs>\n";
    }
    doc += body_;
    doc += "</svg>\n";
    return doc;
  }

  SvgFragment Fragment(const ShapePaths& paths) {
    Paths(paths);
    return {std::move(defs_), std::move(body_), placed_};
  }

 private:
  void Paths(const ShapePaths& paths) {
    for (std::size_t l = 0; l < paths.layers.size(); ++l) Layer(paths.layers[l], l);
  }

  // The width a stroke is given in the shape's pixels. Drawn alone, the
  // shape is at scale 1: players draw a line narrower than a pixel, a
  // hairline of width 0 too, one pixel wide, and a non-scaling stroke is its
  // width at scale 1. Placed in a larger document, the stroke scales with
  // the shape's transform, which SVG renderers apply to it; the width that
  // players draw it at there (scaled as the painter scales it, at least a
  // pixel) is worked out here and taken back through the transform.
  std::string StrokeWidth(const LineStyle& line) const {
    const std::int64_t alone = std::max<std::int64_t>(line.width, 20);
    if (placed_ == Affine{}) return Px(alone);
    const Affine& t = placed_;
    const double placed_scale = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
    if (!(placed_scale > 0) || !std::isfinite(placed_scale)) return Px(alone);
    double scale = placed_scale;
    if (line.stroke.no_h_scale && line.stroke.no_v_scale) {
      scale = 1;
    } else if (line.stroke.no_h_scale) {
      scale = std::hypot(t.c, t.d);
    } else if (line.stroke.no_v_scale) {
      scale = std::hypot(t.a, t.b);
    }
    const double drawn = std::max(line.width * scale / kTwipsPerPixel, 1.0);
    return Number(drawn / placed_scale);
  }

  void Layer(const LayerPaths& layer, std::size_t index) {
    const std::string prefix = id_prefix_ + "l" + std::to_string(index);
    for (const FillPath& fill : layer.fills) {
      if (fill.style == 0 || fill.style > layer.styles.fills.size()) continue;
      std::string d;
      for (const Contour& c : fill.contours) AppendPath(d, c, true);
      const Paint paint = PaintOf(layer.styles.fills[fill.style - 1], prefix + "f" + std::to_string(fill.style));
      Element e(body_, "path");
      e.Attr("d", d).Attr("fill", paint.value);
      if (paint.opacity != 1) e.Attr("fill-opacity", paint.opacity);
      e.Attr("fill-rule", options_.non_zero_winding ? "nonzero" : "evenodd").Close();
    }
    for (const StrokePath& stroke : layer.strokes) {
      if (stroke.style == 0 || stroke.style > layer.styles.lines.size()) continue;
      const LineStyle& line = layer.styles.lines[stroke.style - 1];
      std::string d;
      for (const Contour& c : stroke.lines) AppendPath(d, c, !line.stroke.no_close);
      const Paint paint =
          line.fill ? PaintOf(*line.fill, prefix + "s" + std::to_string(stroke.style)) : Solid(line.colour);
      Element e(body_, "path");
      e.Attr("d", d).Attr("fill", "none").Attr("stroke", paint.value);
      if (paint.opacity != 1) e.Attr("stroke-opacity", paint.opacity);
      e.Attr("stroke-width", StrokeWidth(line));
      // One cap for both ends, as SVG has: the start cap.
      switch (line.stroke.start_cap.value_or(CapStyle::kRound)) {
        case CapStyle::kRound: e.Attr("stroke-linecap", "round"); break;
        case CapStyle::kNone: e.Attr("stroke-linecap", "butt"); break;
        case CapStyle::kSquare: e.Attr("stroke-linecap", "square"); break;
      }
      switch (line.stroke.join.value_or(JoinStyle::kRound)) {
        case JoinStyle::kRound: e.Attr("stroke-linejoin", "round"); break;
        case JoinStyle::kBevel: e.Attr("stroke-linejoin", "bevel"); break;
        case JoinStyle::kMiter:
          // 8.8 fixed point; SVG takes no limit below 1.
          e.Attr("stroke-linejoin", "miter").Attr("stroke-miterlimit", std::max(1.0, line.stroke.miter_limit / 256.0));
          break;
      }
      e.Close();
    }
  }

  Paint PaintOf(const FillStyle& fill, const std::string& id) {
    if (IsGradient(fill.type)) return GradientPaint(fill, id);
    if (IsBitmap(fill.type)) return BitmapPaint(fill, id);
    return Solid(fill.colour);
  }

  Paint GradientPaint(const FillStyle& fill, const std::string& id) {
    const Gradient& g = fill.gradient;
    // A gradient with no records paints solid black, as players do; one of a
    // single record is that colour throughout.
    if (g.records.empty()) return Solid(Colour{0, 0, 0, 255});
    if (g.records.size() == 1) return Solid(g.records.front().colour);
    const Affine transform = ToPixels(fill.matrix);
    const bool linear = fill.type == FillType::kLinearGradient;
    Affine inverse;
    // A matrix that flattens the plane sends every point to the square's
    // middle: the colour there throughout.
    if (!transform.Invert(inverse)) return Solid(ColourAt(g, linear ? 127.5 : 0));

    // The square is written as -1 to 1, its half-width folded into the
    // transform: librsvg (cairo) draws nothing of a gradient whose own
    // coordinates run to ±16384 under a transform that shrinks them a
    // thousandfold, as every real gradient's does.
    Element e(defs_, linear ? "linearGradient" : "radialGradient");
    e.Attr("id", id).Attr("gradientUnits", "userSpaceOnUse");
    if (linear) {
      e.Attr("x1", -1.0).Attr("y1", 0.0).Attr("x2", 1.0).Attr("y2", 0.0);
    } else {
      e.Attr("cx", 0.0).Attr("cy", 0.0).Attr("r", 1.0);
      if (fill.type == FillType::kFocalRadialGradient)
        e.Attr("fx", std::clamp(g.focal_point / 256.0, -1.0, 1.0)).Attr("fy", 0.0);
    }
    switch (g.spread.value_or(SpreadMode::kPad)) {
      case SpreadMode::kPad: e.Attr("spreadMethod", "pad"); break;
      case SpreadMode::kReflect: e.Attr("spreadMethod", "reflect"); break;
      case SpreadMode::kRepeat: e.Attr("spreadMethod", "repeat"); break;
    }
    e.Attr("gradientTransform", MatrixText(transform.After(Affine::Scale(kGradientHalf, kGradientHalf)))).Open();
    const std::vector<GradientRecord> records = Ordered(g);
    const auto stop = [&](double ratio, const Colour& c) {
      Element s(defs_, "stop");
      s.Attr("offset", ratio / 255).Attr("stop-color", SvgColour(c));
      if (c.a != 255) s.Attr("stop-opacity", c.a / 255.0);
      s.Close();
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
      // SVG interpolates in sRGB whatever color-interpolation says, for
      // most renderers: a linear-light gradient gets a stop at every step of
      // the players' 256-entry table between its records instead.
      if (i > 0 && IsLinearRgb(g)) {
        const GradientRecord& a = records[i - 1];
        const GradientRecord& b = records[i];
        for (int r = a.ratio + 1; r < b.ratio; ++r)
          stop(r, Between(a.colour, b.colour, static_cast<double>(r - a.ratio) / (b.ratio - a.ratio), true));
      }
      // Two records of one ratio make a hard step, as two stops at one
      // offset do.
      stop(records[i].ratio, records[i].colour);
    }
    defs_ += linear ? "</linearGradient>\n" : "</radialGradient>\n";
    return {"url(#" + id + ")", 1};
  }

  // A bitmap's pixels, straight, and its <image> in <defs> (a PNG in a
  // data: URI), written once per document for each way it is drawn.
  struct Picture {
    std::uint32_t width = 0, height = 0;
    Bytes straight;               // RGBA, straight alpha
    std::string image_ids[2]{};  // [smooth]: written when first needed
  };

  Picture* PictureOf(std::uint16_t id) {
    if (const auto it = pictures_.find(id); it != pictures_.end()) return it->second ? &*it->second : nullptr;
    std::optional<Picture>& slot = pictures_[id];
    const Bitmap* bitmap = bitmaps_ != nullptr ? bitmaps_->Find(id) : nullptr;
    if (bitmap == nullptr || bitmap->width == 0 || bitmap->height == 0 ||
        bitmap->rgba.size() != std::size_t{4} * bitmap->width * bitmap->height)
      return nullptr;
    slot = Picture{bitmap->width, bitmap->height, bitmap->rgba};
    UnpremultiplyRgba(slot->straight);
    return &*slot;
  }

  // The bitmap `copies` times across and down, in one image.
  const std::string& TiledImageOf(Picture& p, std::uint16_t id, bool smooth, std::uint32_t copies) {
    std::string& image_id = tiled_ids_[{id, smooth, copies}];
    if (image_id.empty()) {
      image_id = id_prefix_ + "b" + std::to_string(id) + (smooth ? "" : "n") + "x" + std::to_string(copies);
      RgbaPicture tiled{p.width * copies, p.height * copies, {}};
      tiled.pixels.reserve(std::size_t{tiled.width} * tiled.height * 4);
      const std::size_t row = std::size_t{p.width} * 4;
      for (std::uint32_t y = 0; y < tiled.height; ++y) {
        const auto from = p.straight.begin() + static_cast<std::ptrdiff_t>((y % p.height) * row);
        for (std::uint32_t k = 0; k < copies; ++k)
          tiled.pixels.insert(tiled.pixels.end(), from, from + static_cast<std::ptrdiff_t>(row));
      }
      Image(image_id, tiled, 0, 0, tiled.width, tiled.height, smooth);
    }
    return image_id;
  }

  const std::string& ImageOf(Picture& p, std::uint16_t id, bool smooth) {
    std::string& image_id = p.image_ids[smooth];
    if (image_id.empty()) {
      image_id = id_prefix_ + "b" + std::to_string(id) + (smooth ? "" : "n");
      Image(image_id, RgbaPicture{p.width, p.height, p.straight}, 0, 0, p.width, p.height, smooth);
    }
    return image_id;
  }

  // An <image> in <defs>, stretched to the box; with an id, for <use>.
  // Renderers take image-rendering on the image itself, not through a <use>.
  void Image(const std::string& id, const RgbaPicture& picture, double x, double y, double width, double height,
             bool smooth) {
    Element e(defs_, "image");
    if (!id.empty()) e.Attr("id", id);
    e.Attr("x", x).Attr("y", y).Attr("width", width).Attr("height", height).Attr("preserveAspectRatio", "none");
    if (!smooth) e.Attr("image-rendering", "optimizeSpeed").Attr("style", "image-rendering:pixelated");
    e.Attr("xlink:href", PngDataUri(picture)).Close();
  }

  Paint BitmapPaint(const FillStyle& fill, const std::string& id) {
    Picture* p = PictureOf(fill.bitmap_id);
    if (p == nullptr) return Solid(kMissingBitmap);
    const bool repeat = fill.type == FillType::kRepeatingBitmap || fill.type == FillType::kNonSmoothedRepeatingBitmap;
    const bool smooth = options_.movie_version >= 8 &&
                        (fill.type == FillType::kRepeatingBitmap || fill.type == FillType::kClippedBitmap);
    // The matrix maps the bitmap's pixels to twips (20 for one pixel to one
    // pixel).
    const Affine transform = ToPixels(fill.matrix);
    Affine inverse;
    if (!transform.Invert(inverse)) {
      // Every point of the shape falls on the bitmap's first pixel.
      const std::uint8_t* px = p->straight.data();
      return Solid(Colour{px[0], px[1], px[2], px[3]});
    }
    const double w = p->width, h = p->height;
    // A clipped fill clamps: beyond the bitmap, each edge pixel goes on.
    // SVG patterns only repeat, so the tile is made larger than the whole
    // shape (its bounds taken into the bitmap's pixels) and the margin
    // around the bitmap is painted with its edges stretched outwards; no
    // second tile ever shows. Stretched rows and columns keep the document
    // small whatever the margin, where a bitmap padded with copies of its
    // edges could grow without end.
    double margin = 0;
    if (!repeat) {
      const Box reach = Transformed(bounds_, inverse.After(Affine::Scale(1 / kTwipsPerPixel, 1 / kTwipsPerPixel)));
      margin = std::ceil(std::max({0.0, -reach.x_min, -reach.y_min, reach.x_max - w, reach.y_max - h})) + 1;
      margin = std::min(margin, 1e9);
    }
    // A repeating tile smaller than a pixel (a bitmap of a pixel or two
    // under a matrix that maps a pixel to a twip) is one that librsvg draws
    // nothing of, as it draws nothing of an image smaller than a pixel: the
    // tile is then one image of k × k copies of the bitmap, enough for a
    // pixel, up to 32 × 32 of them and a million pixels.
    std::uint32_t copies = 1;
    if (repeat) {
      const double shortest =
          std::min(std::hypot(transform.a, transform.b) * w, std::hypot(transform.c, transform.d) * h);
      if (shortest > 0 && shortest < 1) copies = static_cast<std::uint32_t>(std::min(32.0, std::ceil(1 / shortest)));
      if (w * h * copies * copies > 1 << 20) copies = 1;
    }
    const std::string& image =
        copies > 1 ? TiledImageOf(*p, fill.bitmap_id, smooth, copies) : ImageOf(*p, fill.bitmap_id, smooth);
    Element e(defs_, "pattern");
    e.Attr("id", id).Attr("patternUnits", "userSpaceOnUse");
    e.Attr("x", -margin).Attr("y", -margin);
    e.Attr("width", w * copies + 2 * margin).Attr("height", h * copies + 2 * margin);
    // A tile's contents are placed from its corner: the view box puts the
    // bitmap's pixel (0, 0) back at the pattern's origin.
    if (margin != 0)
      e.Attr("viewBox", Number(-margin) + ' ' + Number(-margin) + ' ' + Number(w + 2 * margin) + ' ' +
                            Number(h + 2 * margin));
    e.Attr("patternTransform", MatrixText(transform)).Open();
    if (!repeat) ClampedMargin(*p, margin, smooth);
    Element(defs_, "use").Attr("xlink:href", "#" + image).Close();
    defs_ += "</pattern>\n";
    return {"url(#" + id + ")", 1};
  }

  // The margin of a clipped fill: each edge row and column stretched out to
  // it, each corner pixel filling its corner, all edge to edge with the
  // bitmap (none may overlap it: its edge pixels may be translucent).
  void ClampedMargin(const Picture& p, double margin, bool smooth) {
    const std::uint32_t w = p.width, h = p.height;
    const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
      const std::uint8_t* px = &p.straight[(std::size_t{y} * w + x) * 4];
      return Colour{px[0], px[1], px[2], px[3]};
    };
    const auto column = [&](std::uint32_t x) {
      RgbaPicture c{1, h, {}};
      for (std::uint32_t y = 0; y < h; ++y) {
        const Colour k = pixel(x, y);
        c.pixels.insert(c.pixels.end(), {k.r, k.g, k.b, k.a});
      }
      return c;
    };
    const auto row = [&](std::uint32_t y) {
      const auto* begin = &p.straight[std::size_t{y} * w * 4];
      return RgbaPicture{w, 1, Bytes(begin, begin + std::size_t{w} * 4)};
    };
    const auto corner = [&](const Colour& c, double x, double y) {
      Element r(defs_, "rect");
      r.Attr("x", x).Attr("y", y).Attr("width", margin).Attr("height", margin).Attr("fill", SvgColour(c));
      if (c.a != 255) r.Attr("fill-opacity", c.a / 255.0);
      r.Close();
    };
    corner(pixel(0, 0), -margin, -margin);
    corner(pixel(w - 1, 0), w, -margin);
    corner(pixel(0, h - 1), -margin, h);
    corner(pixel(w - 1, h - 1), w, h);
    Image("", column(0), -margin, 0, margin, h, smooth);
    Image("", column(w - 1), w, 0, margin, h, smooth);
    Image("", row(0), 0, -margin, w, margin, smooth);
    Image("", row(h - 1), 0, h, w, margin, smooth);
  }


 private:
  TwipsRect bounds_;
  BitmapSource* bitmaps_;
  SvgOptions options_;
  std::string id_prefix_;
  Affine placed_;
  std::string defs_, body_;
  std::map<std::uint16_t, std::optional<Picture>> pictures_;
  std::map<std::tuple<std::uint16_t, bool, std::uint32_t>, std::string> tiled_ids_;  // TiledImageOf
};

std::string Base64(const Bytes& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  s.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    for (const int shift : {18, 12, 6, 0}) s += kAlphabet[(v >> shift) & 63];
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (two ? std::uint32_t{bytes[i + 1]} << 8 : 0);
    s += kAlphabet[(v >> 18) & 63];
    s += kAlphabet[(v >> 12) & 63];
    s += two ? kAlphabet[(v >> 6) & 63] : '=';
    s += '=';
  }
  return s;
}

}  // namespace

void AppendSvgEscaped(std::string& out, std::string_view text) { AppendEscaped(out, text); }

std::string SvgNumber(double value) { return Number(value); }

std::string SvgColour(const Colour& c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s = "#";
  for (const std::uint8_t v : {c.r, c.g, c.b}) {
    s += kDigits[v >> 4];
    s += kDigits[v & 15];
  }
  return s;
}

std::string SvgPixelTransform(const Affine& t) {
  return MatrixText({t.a, t.b, t.c, t.d, t.tx / kTwipsPerPixel, t.ty / kTwipsPerPixel});
}

std::vector<std::string> ShapeFillPathData(const ShapePaths& paths) {
  std::vector<std::string> data;
  for (const LayerPaths& layer : paths.layers)
    for (const FillPath& fill : layer.fills) {
      if (fill.style == 0 || fill.style > layer.styles.fills.size()) continue;
      std::string d;
      for (const Contour& c : fill.contours) AppendPath(d, c, true);
      if (!d.empty()) data.push_back(std::move(d));
    }
  return data;
}

std::string PngDataUri(const RgbaPicture& straight) { return "data:image/png;base64," + Base64(EncodePng(straight)); }

std::string ShapeSvg(const ShapePaths& paths, const TwipsRect& bounds, BitmapSource* bitmaps,
                     const SvgOptions& options) {
  return SvgWriter(bounds, bitmaps, options).Document(paths);
}

SvgFragment ShapeSvgFragment(const ShapePaths& paths, const TwipsRect& bounds, BitmapSource* bitmaps,
                             const SvgOptions& options, std::string_view id_prefix, const Affine& placed) {
  return SvgWriter(bounds, bitmaps, options, id_prefix, placed).Fragment(paths);
}

std::string SvgDocument(const TwipsRect& view, const std::vector<SvgFragment>& fragments) {
  std::size_t size = 400;
  for (const SvgFragment& f : fragments) size += f.defs.size() + f.body.size() + 100;
  std::string doc;
  doc.reserve(size);
  OpenDocument(doc, view);
  if (std::any_of(fragments.begin(), fragments.end(), [](const SvgFragment& f) { return !f.defs.empty(); })) {
    doc += "<defs>\n";
    for (const SvgFragment& f : fragments) doc += f.defs;
    doc += "</defs>\n";
  }
  for (const SvgFragment& f : fragments) {
    if (f.body.empty()) continue;
    // The fragment's paths are in its pixels, its transform in twips: the
    // same but for the translation.
    Element(doc, "g").Attr("transform", SvgPixelTransform(f.transform)).Open();
    doc += f.body;
    doc += "</g>\n";
  }
  doc += "</svg>\n";
  return doc;
}

}  // namespace quarrimo
