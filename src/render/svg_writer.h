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
#include <vector>

#include "codec/png_writer.h"
#include "render/bitmap_source.h"
#include "render/geometry.h"
#include "render/shape_paths.h"
#include "swf/basic_records.h"
#include "swf/movie.h"

namespace quarrimo {

struct SvgOptions {
  // DefineShape4's UsesFillWindingRule: non-zero rather than even-odd.
  bool non_zero_winding = false;
  // The movie's SWF version: bitmap fills are smoothed from 8 on only.
  std::uint8_t movie_version = 10;
};

// A shape drawn among others in one document (a scene's characters): its
// paint servers, for the document's <defs>, and its paths, in the shape's
// own pixels (its twips over 20), which the document places under
// `transform` (the shape's twips to the document's).
struct SvgFragment {
  std::string defs;
  std::string body;
  Affine transform;
};

// `bitmaps` answers the bitmap fills; without it (or for an id it does not
// know) a bitmap fill is drawn as players draw a missing bitmap.
std::string ShapeSvg(const ShapePaths& paths, const TwipsRect& bounds, BitmapSource* bitmaps,
                     const SvgOptions& options);

// The fragment of a shape placed at `placed` in a larger document: as
// ShapeSvg draws it, every id it defines beginning with `id_prefix` (which
// must make them unique in the document), and its strokes as wide as
// players draw them there (SVG renderers would scale a hairline's one pixel
// with the shape, and a non-scaling stroke too).
SvgFragment ShapeSvgFragment(const ShapePaths& paths, const TwipsRect& bounds, BitmapSource* bitmaps,
                             const SvgOptions& options, std::string_view id_prefix, const Affine& placed);

// A standalone document of fragments, drawn in their order (the first
// beneath), each one's paths in a <g> with its transform; its view box is
// `view`, in the document's twips, at one pixel a user unit.
std::string SvgDocument(const TwipsRect& view, const std::vector<SvgFragment>& fragments);

// `text` appended to `out` as XML character data or an attribute's value:
// the one escaping of every SVG document written here.
void AppendSvgEscaped(std::string& out, std::string_view text);

// What documents built of several drawings (a frame's, render/frame_svg.h)
// write with the writer's own numbers: a number as every document here
// writes it; a transform of twips as an SVG transform of the same drawing in
// pixels (its translation over 20); the `d` of each fill of `paths` that has
// a style, in the shape's pixels, the lowest layer first (what a clip path
// of the shape's fills holds); and a straight-alpha picture as a PNG data:
// URI.
std::string SvgNumber(double value);

// A colour as SVG's "#rrggbb" (its alpha said apart, as an opacity).
std::string SvgColour(const Colour& c);

// An element written attribute by attribute, <name a="v" ...> then Open()
// or Close() (/>), every value through AppendSvgEscaped, numbers through
// SvgNumber.
class SvgElement {
 public:
  SvgElement(std::string& out, std::string_view name) : out_(out) {
    out_ += '<';
    out_ += name;
  }
  SvgElement& Attr(std::string_view name, std::string_view value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    AppendSvgEscaped(out_, value);
    out_ += '"';
    return *this;
  }
  SvgElement& Attr(std::string_view name, double value) { return Attr(name, SvgNumber(value)); }
  void Close() { out_ += "/>\n"; }
  void Open() { out_ += ">\n"; }

 private:
  std::string& out_;
};
std::string SvgPixelTransform(const Affine& twips);
std::vector<std::string> ShapeFillPathData(const ShapePaths& paths);
std::string PngDataUri(const RgbaPicture& straight);

}  // namespace quarrimo
