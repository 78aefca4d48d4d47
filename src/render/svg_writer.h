// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A shape's paths as a standalone SVG 1.1 document, one pixel a user unit,
// drawn as players draw the shape at scale 1: its viewBox is the shape's
// bounds, each fill of a layer one <path> (gradients and bitmap fills as
// paint servers in <defs>), then the layer's strokes. Morph shapes come
// through the same writer at a ratio (MorphEdgesAt, then ShapePathsOf).

#include <cstdint>
#include <string>
#include <string_view>

#include "render/bitmap_source.h"
#include "render/shape_paths.h"
#include "swf/movie.h"

namespace quarrimo {

struct SvgOptions {
  // DefineShape4's UsesFillWindingRule: non-zero rather than even-odd.
  bool non_zero_winding = false;
  // The movie's SWF version: bitmap fills are smoothed from 8 on only.
  std::uint8_t movie_version = 10;
};

// `bitmaps` answers the bitmap fills; without it (or for an id it does not
// know) a bitmap fill is drawn as players draw a missing bitmap.
std::string ShapeSvg(const ShapePaths& paths, const TwipsRect& bounds, BitmapSource* bitmaps,
                     const SvgOptions& options);

// `text` appended to `out` as XML character data or an attribute's value:
// the one escaping of every SVG document written here.
void AppendSvgEscaped(std::string& out, std::string_view text);

}  // namespace quarrimo
