// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A frame's display list painted as the player paints it: every object by
// depth under the matrices and colour transforms of the objects it lies in,
// a sprite as its own display list, a morph shape at its ratio, texts in
// their glyphs, a button in its up state.

#include <cstdint>
#include <vector>

#include "render/bitmap_source.h"
#include "render/display_list.h"
#include "render/geometry.h"
#include "render/scene.h"

namespace quarrimo {

struct FramePaintOptions {
  std::uint32_t width = 0;  // pixels
  std::uint32_t height = 0;
  Affine stage_to_pixels;   // the stage's twips to the picture's pixels
  // Painted first, when set (opaque: the movie's background); transparent
  // otherwise.
  std::optional<Colour> background{};
  // Of the pictures alive at once on the way: the frame's, a layer's while
  // it is painted and composited, a mask's two (what it clips and what lay
  // beneath) while it is open.
  std::uint64_t max_pixels = 0;
  double scale = 1;  // pixels per stage pixel: filters' radii are in stage pixels
  bool anti_aliased = true;  // false: the player's low quality, whole pixels
};

// What a frame could not draw, for the caller to report (the kinds of
// scene.h's notes).
struct PaintedFrame {
  Bitmap picture;  // premultiplied RGBA
  std::vector<SceneNote> notes;
};

// Throws PaintRefused beyond `max_pixels`.
PaintedFrame PaintFrame(const DisplayList& list, CharacterSource& characters, BitmapSource* bitmaps,
                        const FramePaintOptions& options);

}  // namespace quarrimo
