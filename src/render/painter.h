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

  // `edges` painted over the picture, their twips mapped by
  // `twips_to_pixels`; bitmaps and the fill rule as PaintShape takes them.
  void Paint(const ShapeEdges& edges, const Affine& twips_to_pixels, BitmapSource* bitmaps,
             bool non_zero_winding = false);

  // What later paints draw edges with (PaintOptions::anti_aliased); on
  // unless turned off.
  void set_anti_aliased(bool on) { anti_aliased_ = on; }
  bool anti_aliased() const { return anti_aliased_; }

  const Bitmap& picture() const { return picture_; }
  // The picture to paint on directly (a background, a layer composited in).
  Bitmap& Mutable() { return picture_; }
  // The picture, leaving the canvas empty.
  Bitmap Take() { return std::move(picture_); }

 private:
  Bitmap picture_;
  bool anti_aliased_ = true;
};

// A premultiplied picture into straight alpha (red, green, blue, alpha), in
// place: what a PNG file holds.
void ToStraightAlpha(Bitmap& picture);

}  // namespace quarrimo
