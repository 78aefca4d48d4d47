// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A frame's display list as one standalone SVG 1.1 document over the stage,
// drawn as the frame painter (frame_painter.h) paints it wherever SVG can
// say the same: objects by depth, a sprite as a <g> under its matrix, each
// shape's paths through the SVG writer (svg_writer.h) with its colour
// transform applied to its styles, a mask as a <clipPath> of its fills
// around what it clips, the blend modes SVG has as mix-blend-mode. What SVG
// cannot say (filters; add, subtract, invert, alpha and erase) is painted by
// the frame painter, that object alone over a transparent stage, and lies in
// the document as a PNG <image> at its place among the depths, drawn normal
// over what lies beneath it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render/bitmap_source.h"
#include "render/display_list.h"
#include "render/geometry.h"
#include "render/scene.h"

namespace quarrimo {

struct FrameSvgOptions {
  TwipsRect stage;          // the view box, in the stage's twips
  std::uint32_t width = 0;  // the document's size in pixels: the PNG frame's
  std::uint32_t height = 0;
  double scale = 1;  // pixels per stage pixel
  // Drawn first, when set; transparent otherwise.
  std::optional<Colour> background{};
  std::uint8_t movie_version = 10;  // bitmap fills are smoothed from 8 on
  // Of the pictures alive at once while a rasterised object is painted (the
  // frame painter's FramePaintOptions::max_pixels).
  std::uint64_t max_pixels = 0;
  bool anti_aliased = true;  // false: crisp edges, the player's low quality
};

struct FrameSvg {
  std::string document;
  std::vector<SceneNote> notes;  // what the frame could not draw, as PaintFrame notes it
  std::uint32_t rasterised = 0;  // objects drawn as pictures inside it
};

// Throws PaintRefused when a rasterised object's painting passes
// `max_pixels`.
FrameSvg FrameSvgOf(const DisplayList& list, CharacterSource& characters, BitmapSource* bitmaps,
                    const FrameSvgOptions& options);

// Whether FrameSvgOf paints some object of `list` as a picture: what making
// the document may cost in pixels besides its text.
bool FrameSvgRasterises(const DisplayList& list);

}  // namespace quarrimo
