// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/frame_svg.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include "codec/png_writer.h"
#include "render/button_scene.h"
#include "render/frame_painter.h"
#include "render/painter.h"
#include "render/shape_edges.h"
#include "render/shape_paths.h"
#include "render/svg_writer.h"
#include "render/text_scene.h"

namespace quarrimo {
namespace {

// As the frame painter: deeper sprites are not drawn, and noted.
constexpr int kMostNesting = 1024;

bool AnyVisibleOf(const DisplayList& list, BlendMode a, BlendMode b) {
  return std::any_of(list.objects.begin(), list.objects.end(), [&](const DisplayObject& o) {
    return o.visible && !o.clip_depth && (o.blend_mode == a || o.blend_mode == b);
  });
}

// The blend modes SVG has, by their CSS names; nothing for normal and
// layer (a plain group) and for those SVG lacks.
std::string_view CssBlendMode(BlendMode mode) {
  switch (mode) {
    case BlendMode::kMultiply: return "multiply";
    case BlendMode::kScreen: return "screen";
    case BlendMode::kLighten: return "lighten";
    case BlendMode::kDarken: return "darken";
    case BlendMode::kDifference: return "difference";
    case BlendMode::kOverlay: return "overlay";
    case BlendMode::kHardLight: return "hard-light";
    default: return {};
  }
}

// Whether the object is painted as a picture rather than written: what its
// filters or its blend mode do SVG cannot say; and a sprite that holds
// alpha or erase objects, which act on the sprite's own picture, is painted
// whole with them.
bool Rasterised(const DisplayObject& o) {
  if (!o.filters.empty()) return true;
  switch (o.blend_mode) {
    case BlendMode::kAdd:
    case BlendMode::kSubtract:
    case BlendMode::kInvert:
    case BlendMode::kAlpha:
    case BlendMode::kErase: return true;
    default: break;
  }
  return o.sprite && AnyVisibleOf(*o.sprite, BlendMode::kAlpha, BlendMode::kErase);
}

bool AnyRasterised(const DisplayList& list, int nesting) {
  for (const DisplayObject& o : list.objects) {
    if (o.clip_depth || !o.visible) continue;
    if (Rasterised(o)) return true;
    if (o.sprite && nesting < kMostNesting && AnyRasterised(*o.sprite, nesting + 1)) return true;
  }
  return false;
}

using Element = SvgElement;

class FrameSvgWriter {
 public:
  FrameSvgWriter(CharacterSource& characters, BitmapSource* bitmaps, const FrameSvgOptions& options)
      : characters_(characters), bitmaps_(bitmaps), options_(options) {}

  // The objects of `list` by depth into `out`, in the coordinates of the
  // group they lie in; `outer` is that group's twips to the stage's, for
  // what is worked out in pixels (strokes' widths, rasterised pictures).
  void List(std::string& out, const DisplayList& list, const Affine& outer, const ColourTransform& colour,
            int nesting) {
    // The masks open, the innermost last: each a group clipped by its
    // fills, closed past its clip depth.
    std::vector<std::uint16_t> open;
    for (const DisplayObject& object : list.objects) {
      while (!open.empty() && object.depth > open.back()) {
        out += "</g>\n";
        open.pop_back();
      }
      if (object.clip_depth) {
        if (*object.clip_depth <= object.depth) continue;
        const std::string id = "m" + std::to_string(masks_++);
        Element(defs_, "clipPath").Attr("id", id).Attr("clipPathUnits", "userSpaceOnUse").Open();
        MaskPaths(object, AffineFrom(object.matrix), nesting);
        defs_ += "</clipPath>\n";
        Element(out, "g").Attr("clip-path", "url(#" + id + ")").Open();
        open.push_back(*object.clip_depth);
        continue;
      }
      if (!object.visible) continue;
      Object(out, object, outer, colour, nesting);
    }
    for (; !open.empty(); open.pop_back()) out += "</g>\n";
  }

  std::string TakeDefs() { return std::move(defs_); }
  std::vector<SceneNote> TakeNotes() { return std::move(notes_.notes); }
  std::uint32_t rasterised() const { return rasterised_; }
  bool blended() const { return blended_; }

 private:
  void Object(std::string& out, const DisplayObject& object, const Affine& outer, const ColourTransform& colour,
              int nesting) {
    if (object.sprite && nesting >= kMostNesting) {
      notes_.Note(SceneNoteKind::kSpriteNotDrawn, object.character);
      return;
    }
    if (Rasterised(object)) {
      Picture(out, object, outer, colour);
      return;
    }
    const Affine matrix = AffineFrom(object.matrix);
    const ColourTransform own = ComposedColourTransform(colour, object.colour_transform);
    Element g(out, "g");
    if (!(matrix == Affine{})) g.Attr("transform", SvgPixelTransform(matrix));
    if (const std::string_view mode = CssBlendMode(object.blend_mode); !mode.empty()) {
      g.Attr("style", "mix-blend-mode:" + std::string(mode));
      blended_ = true;
    }
    g.Open();
    if (object.sprite) {
      List(out, *object.sprite, outer.After(matrix), own, nesting + 1);
    } else {
      Character(out, object, outer.After(matrix), own);
    }
    out += "</g>\n";
  }

  // A character other than a sprite, in its own twips (its group carries
  // its matrix); `placed` is its twips to the stage's.
  void Character(std::string& out, const DisplayObject& object, const Affine& placed, const ColourTransform& colour) {
    const std::uint16_t id = object.character;
    const CharacterDefinition d = characters_.Find(id);
    if (d.shape != nullptr) {
      Shape(out, *ShapeEdgesFor(id, *d.shape), d.shape->bounds, Affine{}, placed, colour, d.shape->non_zero_winding);
    } else if (d.morph != nullptr) {
      const ShapeEdges edges = MorphEdgesAt(*d.morph, object.ratio);
      Shape(out, edges, EdgeBounds(edges).value_or(TwipsRect{}), Affine{}, placed, colour, false);
    } else if (const Scene* scene = SceneFor(id, d)) {
      for (const SceneCharacter& c : scene->characters) {
        if (!c.edges) continue;
        Shape(out, *c.edges, c.bounds, c.transform, placed.After(c.transform),
              ComposedColourTransform(colour, c.colour_transform), c.non_zero_winding);
      }
    } else {
      NoteUndrawn(id, d);
    }
  }

  // A shape's paths under `transform` (its twips to those of the group it
  // lies in), through `colour`.
  void Shape(std::string& out, const ShapeEdges& edges, const TwipsRect& bounds, const Affine& transform,
             const Affine& placed, const ColourTransform& colour, bool non_zero_winding) {
    const SvgOptions svg{.non_zero_winding = non_zero_winding, .movie_version = options_.movie_version};
    const std::string prefix = "o" + std::to_string(fragments_++) + "_";
    const Affine drawn = Affine::Scale(options_.scale, options_.scale).After(placed);
    SvgFragment fragment;
    if (IsIdentity(colour)) {
      fragment = ShapeSvgFragment(ShapePathsOf(edges), bounds, bitmaps_, svg, prefix, drawn);
    } else {
      ShapeEdges transformed = edges;
      TransformColours(transformed, colour);
      ColourTransformedBitmaps bitmaps(bitmaps_, colour);
      fragment = ShapeSvgFragment(ShapePathsOf(transformed), bounds, &bitmaps, svg, prefix, drawn);
    }
    defs_ += fragment.defs;
    if (fragment.body.empty()) return;
    if (transform == Affine{}) {
      out += fragment.body;
      return;
    }
    Element(out, "g").Attr("transform", SvgPixelTransform(transform)).Open();
    out += fragment.body;
    out += "</g>\n";
  }

  // The fills of a mask's characters as paths of its clip path, each under
  // `transform` (its twips to those of the group the mask clips), whatever
  // their visibility, and the masks inside it not followed: a mask is the
  // union of what it fills, as the frame painter takes it.
  void MaskPaths(const DisplayObject& object, const Affine& transform, int nesting) {
    if (object.sprite) {
      if (nesting >= kMostNesting) {
        notes_.Note(SceneNoteKind::kSpriteNotDrawn, object.character);
        return;
      }
      for (const DisplayObject& inner : object.sprite->objects)
        if (!inner.clip_depth) MaskPaths(inner, transform.After(AffineFrom(inner.matrix)), nesting + 1);
      return;
    }
    const std::uint16_t id = object.character;
    const CharacterDefinition d = characters_.Find(id);
    if (d.shape != nullptr) {
      ClipPaths(*ShapeEdgesFor(id, *d.shape), transform, d.shape->non_zero_winding);
    } else if (d.morph != nullptr) {
      ClipPaths(MorphEdgesAt(*d.morph, object.ratio), transform, false);
    } else if (const Scene* scene = SceneFor(id, d)) {
      for (const SceneCharacter& c : scene->characters)
        if (c.edges) ClipPaths(*c.edges, transform.After(c.transform), c.non_zero_winding);
    } else {
      NoteUndrawn(id, d);
    }
  }

  void ClipPaths(const ShapeEdges& edges, const Affine& transform, bool non_zero_winding) {
    const std::string matrix = transform == Affine{} ? std::string() : SvgPixelTransform(transform);
    for (const std::string& d : ShapeFillPathData(ShapePathsOf(edges))) {
      Element path(defs_, "path");
      path.Attr("d", d);
      if (!matrix.empty()) path.Attr("transform", matrix);
      path.Attr("clip-rule", non_zero_winding ? "nonzero" : "evenodd").Close();
    }
  }

  // The object (with what it holds) painted alone by the frame painter over
  // a transparent stage, under the colour transforms of what it lies in, its
  // own blend mode left aside; the part of the picture it covers, in the
  // stage's pixels, taken back through the groups it lies in.
  void Picture(std::string& out, const DisplayObject& object, const Affine& outer, const ColourTransform& colour) {
    const Affine stage_pixels = Affine::Scale(options_.scale / kTwipsPerPixel, options_.scale / kTwipsPerPixel)
                                    .After(Affine::Translate(-options_.stage.x_min, -options_.stage.y_min));
    const Affine in_pixels{outer.a, outer.b, outer.c, outer.d, outer.tx / kTwipsPerPixel, outer.ty / kTwipsPerPixel};
    Affine back;
    if (!in_pixels.Invert(back)) return;  // the group flattens everything in it
    DisplayList alone;
    DisplayObject copy = object;
    copy.colour_transform = ComposedColourTransform(colour, object.colour_transform);
    copy.blend_mode = BlendMode::kNormal;
    alone.objects.push_back(std::move(copy));
    FramePaintOptions paint;
    paint.width = options_.width;
    paint.height = options_.height;
    paint.stage_to_pixels = stage_pixels.After(outer);
    paint.max_pixels = options_.max_pixels;
    paint.scale = options_.scale;
    paint.anti_aliased = options_.anti_aliased;
    PaintedFrame painted = PaintFrame(alone, characters_, bitmaps_, paint);
    notes_.Append(Scene{{}, std::move(painted.notes)}, Affine{}, ColourTransform{}, object.character);
    ++rasterised_;

    // Only the pixels it covers go into the document.
    const Bitmap& p = painted.picture;
    std::uint32_t x0 = p.width, y0 = p.height, x1 = 0, y1 = 0;
    for (std::uint32_t y = 0; y < p.height; ++y)
      for (std::uint32_t x = 0; x < p.width; ++x)
        if (p.rgba[(std::size_t{y} * p.width + x) * 4 + 3] != 0) {
          x0 = std::min(x0, x);
          y0 = std::min(y0, y);
          x1 = std::max(x1, x + 1);
          y1 = std::max(y1, y + 1);
        }
    if (x0 >= x1) return;
    Bitmap part{x1 - x0, y1 - y0, {}};
    part.rgba.reserve(std::size_t{part.width} * part.height * 4);
    for (std::uint32_t y = y0; y < y1; ++y) {
      const auto row = p.rgba.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * p.width + x0) * 4);
      part.rgba.insert(part.rgba.end(), row, row + static_cast<std::ptrdiff_t>(std::size_t{part.width} * 4));
    }
    ToStraightAlpha(part);
    const double k = options_.scale;
    Element image(out, "image");
    if (!(back == Affine{})) image.Attr("transform", SvgPixelTransform({back.a, back.b, back.c, back.d,
                                                                         back.tx * kTwipsPerPixel,
                                                                         back.ty * kTwipsPerPixel}));
    image.Attr("x", options_.stage.x_min / kTwipsPerPixel + x0 / k)
        .Attr("y", options_.stage.y_min / kTwipsPerPixel + y0 / k)
        .Attr("width", part.width / k)
        .Attr("height", part.height / k)
        .Attr("preserveAspectRatio", "none")
        .Attr("xlink:href", PngDataUri(RgbaPicture{part.width, part.height, std::move(part.rgba)}))
        .Close();
  }

  std::shared_ptr<const ShapeEdges> ShapeEdgesFor(std::uint16_t id, const DefineShapeRecord& shape) {
    auto& edges = shapes_[id];
    if (!edges) edges = std::make_shared<const ShapeEdges>(ShapeEdgesOf(shape.shape));
    return edges;
  }

  // A text's, an edit text's or a button's up state's scene, noted for
  // every placement as the frame painter notes it; nothing for another
  // character.
  const Scene* SceneFor(std::uint16_t id, const CharacterDefinition& d) {
    if (d.text == nullptr && d.edit_text == nullptr && d.button == nullptr) return nullptr;
    auto& scene = scenes_[id];
    if (!scene) {
      scene = std::make_shared<const Scene>(d.text != nullptr        ? TextSceneOf(*d.text, characters_)
                                            : d.edit_text != nullptr ? EditTextSceneOf(*d.edit_text, characters_)
                                                                     : ButtonSceneOf(*d.button, ButtonState::kUp,
                                                                                     characters_));
    }
    notes_.Append(Scene{{}, scene->notes}, Affine{}, ColourTransform{}, id);
    return scene.get();
  }

  void NoteUndrawn(std::uint16_t id, const CharacterDefinition& d) {
    if (d.sprite) return;  // a sprite the timeline player could not give a display list
    notes_.Note(d.Defined() ? SceneNoteKind::kNotDrawable : SceneNoteKind::kMissingCharacter, id);
  }

  CharacterSource& characters_;
  BitmapSource* bitmaps_;
  const FrameSvgOptions& options_;
  std::string defs_;
  Scene notes_;
  std::uint32_t fragments_ = 0, masks_ = 0, rasterised_ = 0;
  bool blended_ = false;
  std::map<std::uint16_t, std::shared_ptr<const ShapeEdges>> shapes_;
  std::map<std::uint16_t, std::shared_ptr<const Scene>> scenes_;
};

}  // namespace

FrameSvg FrameSvgOf(const DisplayList& list, CharacterSource& characters, BitmapSource* bitmaps,
                    const FrameSvgOptions& options) {
  FrameSvgWriter writer(characters, bitmaps, options);
  std::string body;
  writer.List(body, list, Affine{}, ColourTransform{}, 0);
  const std::string defs = writer.TakeDefs();

  const double k = options.scale;
  const double x = options.stage.x_min / kTwipsPerPixel, y = options.stage.y_min / kTwipsPerPixel;
  const double width = options.width / k, height = options.height / k;
  FrameSvg svg;
  std::string& doc = svg.document;
  doc.reserve(body.size() + defs.size() + 600);
  doc += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  Element root(doc, "svg");
  root.Attr("xmlns", "http://www.w3.org/2000/svg")
      .Attr("xmlns:xlink", "http://www.w3.org/1999/xlink")
      .Attr("version", "1.1")
      .Attr("width", std::to_string(options.width) + "px")
      .Attr("height", std::to_string(options.height) + "px")
      .Attr("viewBox", SvgNumber(x) + ' ' + SvgNumber(y) + ' ' + SvgNumber(width) + ' ' + SvgNumber(height));
  if (!options.anti_aliased) root.Attr("shape-rendering", "crispEdges");
  root.Open();
  if (!defs.empty()) {
    doc += "<defs>\n";
    doc += defs;
    doc += "</defs>\n";
  }
  // Blend modes mix with the stage's colour and what lies over it, and
  // with nothing beyond the document.
  const bool isolated = writer.blended();
  if (isolated) Element(doc, "g").Attr("style", "isolation:isolate").Open();
  if (options.background) {
    const Colour& c = *options.background;
    Element rect(doc, "rect");
    rect.Attr("x", x).Attr("y", y).Attr("width", width).Attr("height", height).Attr("fill", SvgColour(c));
    if (c.a != 255) rect.Attr("fill-opacity", c.a / 255.0);
    rect.Close();
  }
  doc += body;
  if (isolated) doc += "</g>\n";
  doc += "</svg>\n";
  svg.notes = writer.TakeNotes();
  svg.rasterised = writer.rasterised();
  return svg;
}

bool FrameSvgRasterises(const DisplayList& list) { return AnyRasterised(list, 0); }

}  // namespace quarrimo
