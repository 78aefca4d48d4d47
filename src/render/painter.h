// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Painting a shape's edges into pixels, as players draw them: layer by
// layer, each layer's fills through Anti-Grain Geometry's compound
// rasterizer, which takes every edge once with the fills on both its sides
// (so two fills that meet along an edge share its pixels' coverage between
// them and leave no seam), then the layer's strokes, by line style.
//
// Conventions:
// - The picture is premultiplied RGBA, top row first, as a Bitmap holds it
//   (ToStraightAlpha makes what a PNG file wants).
// - Pixel (x, y) is the square from (x, y) to (x + 1, y + 1) of the pixels
//   that `twips_to_pixels` maps the shape's twips to; fills are sampled at
//   the square's centre, and its coverage is the part of the square inside
//   the fill.
// - An edge's fill0 and fill1 go to the rasterizer as its left and right
//   styles. The rasterizer fills whatever the edges of a fill enclose, on
//   whichever side of them the fill was stated, as players do; an edge with
//   the same fill on both sides bounds nothing.
// - Fill and line indices are 1-based; 0 and one past the layer's styles
//   paint nothing.
// - A fill rule of even-odd, as every DefineShape before 4 has it; DefineShape4
//   may ask for non-zero (PaintOptions).

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "render/bitmap_source.h"
#include "render/geometry.h"
#include "render/shape_edges.h"

namespace quarrimo {

struct PaintOptions {
  // The most pixels a picture may have (the caller's limit); a larger one is
  // refused (PaintRefused) before anything is allocated.
  std::uint64_t max_pixels = 0;
  // DefineShape4's UsesFillWindingRule.
  bool non_zero_winding = false;
  // False: every pixel wholly painted or not at all, as the player's low
  // quality draws, a pixel painted when at least half of it is covered.
  bool anti_aliased = true;
};

// The rasterizer holds coordinates in 24.8 fixed point: a picture wider or
// taller than this is refused whatever the limit.
inline constexpr std::uint32_t kPaintMostSide = std::uint32_t{1} << 22;

// A picture refused for its size: more pixels than `most`, or a side past
// kPaintMostSide.
class PaintRefused : public std::runtime_error {
 public:
  PaintRefused(std::uint32_t width, std::uint32_t height, std::uint64_t most)
      : std::runtime_error("a picture of " + std::to_string(width) + " by " + std::to_string(height) +
                           " pixels, more than " + std::to_string(most) + " pixels or wider than " +
                           std::to_string(kPaintMostSide)),
        width_(width),
        height_(height),
        most_(most) {}
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint64_t pixels() const { return std::uint64_t{width_} * height_; }
  std::uint64_t most() const { return most_; }

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  std::uint64_t most_;
};

// What the picture of a paint of this size holds, in bytes (4 a pixel): what
// the caller charges to the movie's budget. What a paint works in besides
// grows with the outlines drawn rather than with the picture and is
// released before PaintShape returns: the rasterizer's cells, which
// Anti-Grain Geometry caps at 4 Mi (about 120 MB with their sorting, for
// outlines that cross millions of pixels; past that, outlines lose cells
// rather than the program memory), and curves flattened into points, at
// most about a million a paint (some 70 MB).
std::uint64_t PaintBytes(std::uint32_t width, std::uint32_t height);

// `edges` painted into a transparent picture of width × height pixels, its
// twips mapped by `twips_to_pixels`. Bitmap fills take their pixels from
// `bitmaps` (none: every bitmap is missing); a missing bitmap is painted
// opaque red, as players paint it. Throws PaintRefused beyond
// options.max_pixels or kPaintMostSide.
Bitmap PaintShape(const ShapeEdges& edges, const Affine& twips_to_pixels, std::uint32_t width, std::uint32_t height,
                  BitmapSource* bitmaps, const PaintOptions& options);

// Whole pixels [x0, x1) × [y0, y1) of a picture, or of the plane around it.
struct PixelBox {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  std::uint32_t Width() const { return Empty() ? 0 : static_cast<std::uint32_t>(x1 - x0); }
  std::uint32_t Height() const { return Empty() ? 0 : static_cast<std::uint32_t>(y1 - y0); }
  std::uint64_t Pixels() const { return std::uint64_t{Width()} * Height(); }
  // The pixels of both (of the other when one is empty).
  PixelBox With(const PixelBox& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  // The pixels of both at once.
  PixelBox Within(const PixelBox& o) const {
    const PixelBox b{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    return b.Empty() ? PixelBox{} : b;
  }
  PixelBox Grown(std::int64_t x, std::int64_t y) const {
    return Empty() ? *this : PixelBox{x0 - x, y0 - y, x1 + x, y1 + y};
  }
};

// The pixels that painting `edges` under `twips_to_pixels` can touch: the
// box of their points (a curve lies within its control points), grown by
// the reach of their strokes (a miter up to its limit, a square cap to its
// corners) and a pixel for anti-aliasing; empty when there is nothing.
// A picture as large as the plane its edges reach (kPaintMostSide on every
// side) when they reach that far.
PixelBox PaintedBox(const ShapeEdges& edges, const Affine& twips_to_pixels);

// A picture that shapes are painted into one after another, each over what
// the ones before left (source over, premultiplied, as players composite
// the characters of a frame): a scene's characters, each through its own
// transform, make one picture. PaintShape is one shape painted into a
// new canvas.
class Canvas {
 public:
  // A transparent picture of width × height pixels. Throws PaintRefused
  // beyond `max_pixels` or kPaintMostSide, before anything is allocated.
  Canvas(std::uint32_t width, std::uint32_t height, std::uint64_t max_pixels);
  // The pixels of `part` alone of a larger picture of whole_width ×
  // whole_height: shapes are painted in the whole picture's pixels, as in
  // a canvas of the whole (the same pixels, to the bit, however the whole
  // is cut), and only what falls within the part is kept. Throws as above
  // beyond `max_pixels` of the part.
  Canvas(const PixelBox& part, std::uint32_t whole_width, std::uint32_t whole_height, std::uint64_t max_pixels);

  // `edges` painted over the picture, their twips mapped by
  // `twips_to_pixels`; bitmaps and the fill rule as PaintShape takes them.
  void Paint(const ShapeEdges& edges, const Affine& twips_to_pixels, BitmapSource* bitmaps,
             bool non_zero_winding = false);

  // What later paints draw edges with (PaintOptions::anti_aliased); on
  // unless turned off.
  void set_anti_aliased(bool on) { anti_aliased_ = on; }
  bool anti_aliased() const { return anti_aliased_; }

  // Where the picture lies in the whole (all of it but for a part).
  const PixelBox& part() const { return part_; }
  const Bitmap& picture() const { return picture_; }
  // The picture to paint on directly (a background, a layer composited in).
  Bitmap& Mutable() { return picture_; }
  // The picture, leaving the canvas empty.
  Bitmap Take() { return std::move(picture_); }

 private:
  Bitmap picture_;
  PixelBox part_;
  std::uint32_t whole_width_ = 0, whole_height_ = 0;
  bool anti_aliased_ = true;
};

// A premultiplied picture into straight alpha (red, green, blue, alpha), in
// place: what a PNG file holds.
void ToStraightAlpha(Bitmap& picture);

}  // namespace quarrimo
