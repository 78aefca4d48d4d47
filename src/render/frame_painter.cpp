// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/frame_painter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <utility>

#include "render/button_scene.h"
#include "render/filters.h"
#include "render/painter.h"
#include "render/shape_edges.h"
#include "render/text_scene.h"

namespace quarrimo {
namespace {

// Sprites nested deeper than this are not drawn (and noted): the timeline
// player caps nesting well before, so only a list built by hand meets it,
// and the painter's recursion stays within a thread's stack.
constexpr int kMostNesting = 1024;

bool IsNormal(BlendMode mode) { return mode == BlendMode::kNormal || mode == BlendMode::kNormal0; }

// Alpha and erase act on the picture of their parent, which the player
// therefore paints apart (a layer) whatever the parent's own blend mode.
bool HoldsAlphaOrErase(const DisplayList& list) {
  return std::any_of(list.objects.begin(), list.objects.end(), [](const DisplayObject& o) {
    return o.visible && !o.clip_depth && (o.blend_mode == BlendMode::kAlpha || o.blend_mode == BlendMode::kErase);
  });
}

// Whether the object is painted into a picture of its own and composited
// from there: what blend modes and filters work on. A shape placed as a
// layer composites as it paints, so it needs none.
bool NeedsLayer(const DisplayObject& o) {
  if (!o.filters.empty()) return true;
  if (o.sprite) return !IsNormal(o.blend_mode) || HoldsAlphaOrErase(*o.sprite);
  return !IsNormal(o.blend_mode) && o.blend_mode != BlendMode::kLayer;
}

// A mask's coverage is its fills' whatever their colours, alpha or bitmaps:
// every fill opaque white, the strokes gone (players ignore a mask's lines).
ShapeEdges MaskEdges(const ShapeEdges& edges) {
  ShapeEdges mask = edges;
  for (ShapeLayer& layer : mask.layers) {
    for (FillStyle& fill : layer.styles.fills) {
      fill = FillStyle{};
      fill.type = FillType::kSolid;
      fill.colour = {255, 255, 255, 255};
    }
    layer.styles.lines.clear();
    for (Edge& edge : layer.edges) edge.line = 0;
  }
  return mask;
}

std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

// `layer` (premultiplied) composited onto `target` by `mode`, as the player
// blends a display object with what lies beneath it. Where the layer is
// transparent the target stays as it is, whatever the mode. The separable
// modes follow the premultiplied form
//   result = s·(1 − αb) + b·(1 − αs) + αs·αb·B(s/αs, b/αb),  α = αs + αb·(1 − αs)
// (s the layer's colour, b the backdrop's); add, subtract and screen work on
// the premultiplied channels directly, alpha and erase on the backdrop's
// alpha alone.
void CompositeSpan(std::uint8_t* d, const std::uint8_t* s, std::size_t bytes, BlendMode mode) {
  constexpr float k = 1.0f / 255.0f;
  for (std::size_t i = 0; i + 3 < bytes; i += 4) {
    const std::uint8_t source_alpha = s[i + 3];
    if (source_alpha == 0) continue;
    const float sa = source_alpha * k, da = d[i + 3] * k;
    const float over = sa + da * (1 - sa);
    float out[4] = {0, 0, 0, over};
    switch (mode) {
      case BlendMode::kAlpha:
        for (int c = 0; c < 4; ++c) out[c] = d[i + c] * k * sa;
        break;
      case BlendMode::kErase:
        for (int c = 0; c < 4; ++c) out[c] = d[i + c] * k * (1 - sa);
        break;
      case BlendMode::kAdd:
        for (int c = 0; c < 3; ++c) out[c] = std::min(1.0f, (s[i + c] + d[i + c]) * k);
        break;
      case BlendMode::kSubtract:
        for (int c = 0; c < 3; ++c) out[c] = std::max(0.0f, (d[i + c] - s[i + c]) * k);
        break;
      case BlendMode::kScreen:
        for (int c = 0; c < 3; ++c) {
          const float sc = s[i + c] * k, dc = d[i + c] * k;
          out[c] = sc + dc - sc * dc;
        }
        break;
      case BlendMode::kNormal0:
      case BlendMode::kNormal:
      case BlendMode::kLayer:
        for (int c = 0; c < 3; ++c) out[c] = (s[i + c] + d[i + c] * (1 - sa)) * k;
        break;
      case BlendMode::kMultiply:
      case BlendMode::kLighten:
      case BlendMode::kDarken:
      case BlendMode::kDifference:
      case BlendMode::kInvert:
      case BlendMode::kOverlay:
      case BlendMode::kHardLight:
        for (int c = 0; c < 3; ++c) {
          const float sc = s[i + c] * k, dc = d[i + c] * k;
          // Straight colours, for the mixing function (a transparent
          // backdrop takes no part in it).
          const float cs = std::min(1.0f, sc / sa), cb = da > 0 ? std::min(1.0f, dc / da) : 0;
          float mixed = 0;
          switch (mode) {
            case BlendMode::kMultiply:
              mixed = cs * cb;
              break;
            case BlendMode::kLighten:
              mixed = std::max(cs, cb);
              break;
            case BlendMode::kDarken:
              mixed = std::min(cs, cb);
              break;
            case BlendMode::kDifference:
              mixed = std::fabs(cs - cb);
              break;
            case BlendMode::kInvert:
              mixed = 1 - cb;
              break;
            case BlendMode::kOverlay:
              mixed = cb <= 0.5f ? 2 * cs * cb : 1 - 2 * (1 - cs) * (1 - cb);
              break;
            case BlendMode::kHardLight:
              mixed = cs <= 0.5f ? 2 * cs * cb : 1 - 2 * (1 - cs) * (1 - cb);
              break;
            default:
              break;
          }
          out[c] = sc * (1 - da) + dc * (1 - sa) + sa * da * mixed;
        }
        break;
    }
    const std::uint8_t alpha = Byte(out[3] * 255);
    d[i + 3] = alpha;
    // Premultiplied: no channel above its alpha.
    for (int c = 0; c < 3; ++c) d[i + c] = std::min(Byte(out[c] * 255), alpha);
  }
}

// Pixel (x, y) of the whole frame in `canvas`, which holds its part.
std::uint8_t* PixelOf(Canvas& canvas, std::int64_t x, std::int64_t y) {
  const PixelBox& part = canvas.part();
  return canvas.Mutable().rgba.data() +
         (static_cast<std::size_t>(y - part.y0) * part.Width() + static_cast<std::size_t>(x - part.x0)) * 4;
}

// `layer` composited onto `target` where both lie: the layer is
// transparent beyond its part, which leaves the target as it is.
void Composite(Canvas& target, Canvas& layer, BlendMode mode) {
  const PixelBox both = layer.part().Within(target.part());
  if (both.Empty() || target.picture().rgba.empty() || layer.picture().rgba.empty()) return;
  for (std::int64_t y = both.y0; y < both.y1; ++y)
    CompositeSpan(PixelOf(target, both.x0, y), PixelOf(layer, both.x0, y), std::size_t{both.Width()} * 4, mode);
}

// A colour transform applied to a picture's pixels, as to a bitmap's
// (transparent pixels stay so: the picture is the frame's, not the object's
// bounds).
void TransformPixels(Bitmap& picture, const ColourTransform& t) {
  std::uint8_t* p = picture.rgba.data();
  for (std::size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
    const unsigned a = p[i + 3];
    if (a == 0) continue;
    const auto straight = [&](std::uint8_t c) { return static_cast<std::uint8_t>(std::min(255u, (c * 255 + a / 2) / a)); };
    const Colour c = TransformedColour({straight(p[i]), straight(p[i + 1]), straight(p[i + 2]), p[i + 3]}, t);
    p[i] = static_cast<std::uint8_t>((c.r * c.a + 127) / 255);
    p[i + 1] = static_cast<std::uint8_t>((c.g * c.a + 127) / 255);
    p[i + 2] = static_cast<std::uint8_t>((c.b * c.a + 127) / 255);
    p[i + 3] = c.a;
  }
}

// `inner` under `coverage`'s alpha over `outer`, pixel by pixel: what a mask
// leaves of what was painted after it (`inner`, the target now) and before
// it (`outer`, the target as the mask found it), anti-aliased along the
// mask's edges.
void ClipSpan(std::uint8_t* t, const std::uint8_t* o, const std::uint8_t* m, std::size_t bytes) {
  for (std::size_t i = 0; i + 3 < bytes; i += 4) {
    const int keep = m[i + 3];
    if (keep == 255) continue;
    for (int c = 0; c < 4; ++c) {
      const int before = o[i + c], after = t[i + c];
      t[i + c] = static_cast<std::uint8_t>(before + ((after - before) * keep + (after >= before ? 127 : -127)) / 255);
    }
  }
}

// Clip over the part that `outer` and `coverage` share (where what the
// mask clips was painted): beyond it the target is what the mask found.
void Clip(Canvas& inner, Canvas& outer, Canvas& coverage) {
  const PixelBox part = outer.part().Within(inner.part());
  if (part.Empty() || inner.picture().rgba.empty()) return;
  for (std::int64_t y = part.y0; y < part.y1; ++y)
    ClipSpan(PixelOf(inner, part.x0, y), PixelOf(outer, part.x0, y), PixelOf(coverage, part.x0, y),
             std::size_t{part.Width()} * 4);
}

// The target's pixels of `part` copied into `copy`, which holds that part.
void CopyPart(Canvas& target, Canvas& copy) {
  const PixelBox& part = copy.part();
  if (part.Empty() || target.picture().rgba.empty()) return;
  for (std::int64_t y = part.y0; y < part.y1; ++y)
    std::copy_n(PixelOf(target, part.x0, y), std::size_t{part.Width()} * 4, PixelOf(copy, part.x0, y));
}

// How far a filter's pixels reach beyond the picture it works on: a box
// blur's taps each pass (ceil((width − 1) / 2) pixels, a pixel more here),
// a shadow's and a bevel's offset, a convolution's matrix. Nothing when it
// paints pixels that nothing was painted in (a colour matrix that adds
// alpha, a convolution whose default colour shows at the picture's edges,
// a gradient's colours where its alpha is 0): then it needs the whole
// frame, as the player has it.
std::optional<std::pair<std::int64_t, std::int64_t>> FilterReach(const Filter& filter, double scale) {
  using Reach = std::optional<std::pair<std::int64_t, std::int64_t>>;
  constexpr double kFarthest = double{kPaintMostSide};
  const auto blur = [&](std::int32_t fixed, int passes) {
    const double width = std::clamp(fixed / 65536.0, 0.0, 255.0) * scale;
    return std::min(kFarthest, std::clamp(passes, 0, 15) * (std::ceil(width / 2) + 1));
  };
  const auto offset = [&](std::int32_t distance) {
    return std::min(kFarthest, std::ceil(std::fabs(distance / 65536.0 * scale)) + 1);
  };
  const auto reach = [](double x, double y) {
    return Reach{{static_cast<std::int64_t>(x), static_cast<std::int64_t>(y)}};
  };
  if (!(scale > 0) || !std::isfinite(scale)) return std::nullopt;
  if (const auto* f = std::get_if<BlurFilter>(&filter))
    return reach(blur(f->blur_x, f->passes), blur(f->blur_y, f->passes));
  if (const auto* f = std::get_if<GlowFilter>(&filter))
    return reach(blur(f->blur_x, f->flags.passes), blur(f->blur_y, f->flags.passes));
  if (const auto* f = std::get_if<DropShadowFilter>(&filter)) {
    const double d = offset(f->distance);
    return reach(blur(f->blur_x, f->flags.passes) + d, blur(f->blur_y, f->flags.passes) + d);
  }
  if (const auto* f = std::get_if<BevelFilter>(&filter)) {
    const double d = offset(f->distance);
    return reach(blur(f->blur_x, f->flags.passes) + d, blur(f->blur_y, f->flags.passes) + d);
  }
  if (const auto* f = std::get_if<ConvolutionFilter>(&filter)) {
    if (!f->clamp && f->default_colour.a != 0) return std::nullopt;
    const std::int64_t most = std::max(f->columns, f->rows);
    return Reach{{most, most}};
  }
  if (const auto* f = std::get_if<ColourMatrixFilter>(&filter)) {
    if (!(f->matrix[19] <= 0)) return std::nullopt;  // also NaN
    return Reach{{0, 0}};
  }
  return std::nullopt;  // a gradient's
}

class FramePainter {
 public:
  FramePainter(CharacterSource& characters, BitmapSource* bitmaps, const FramePaintOptions& options)
      : characters_(characters), bitmaps_(bitmaps), options_(options) {}

  // A transparent picture of `part` of the frame, counted against the
  // budget while it lives.
  class Picture {
   public:
    Picture(FramePainter& painter, std::uint64_t& used, const PixelBox& part)
        : canvas_(Reserve(painter, used, part)), used_(used), pixels_(canvas_.part().Pixels()) {
      canvas_.set_anti_aliased(painter.options_.anti_aliased);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture() { used_ -= pixels_; }
    Canvas& canvas() { return canvas_; }

   private:
    static Canvas Reserve(FramePainter& painter, std::uint64_t& used, const PixelBox& part) {
      const FramePaintOptions& o = painter.options_;
      const PixelBox held = part.Within(painter.Whole());
      const std::uint64_t pixels = held.Pixels();
      if (used + pixels > o.max_pixels)
        throw PaintRefused(held.Width(), held.Height(), o.max_pixels - std::min(used, o.max_pixels));
      Canvas canvas(held, o.width, o.height, o.max_pixels);
      used += pixels;
      return canvas;
    }
    Canvas canvas_;
    std::uint64_t& used_;
    std::uint64_t pixels_;
  };

  // The whole frame, or `part` of it.
  std::unique_ptr<Picture> NewPicture() { return NewPicture(Whole()); }
  std::unique_ptr<Picture> NewPicture(const PixelBox& part) { return std::make_unique<Picture>(*this, used_, part); }
  PixelBox Whole() const { return {0, 0, options_.width, options_.height}; }

  // The objects of `list` painted onto `target` by depth, each under
  // `outer` (its parent's twips to the picture's pixels) and `colour`; in
  // mask mode, as the coverage of their fills alone.
  void PaintList(Canvas& target, const DisplayList& list, const Affine& outer, const ColourTransform& colour, bool mask,
                 int nesting) {
    // The masks in force, the innermost last, as the player stacks them: a
    // mask clips the objects above it up to its clip depth, and one met
    // while another is open clips within it.
    struct OpenMask {
      std::uint16_t clip_depth;
      std::unique_ptr<Picture> before;    // the target as the mask found it
      std::unique_ptr<Picture> coverage;  // the mask's fills
    };
    std::vector<OpenMask> open;
    const auto close = [&] {
      Clip(target, open.back().before->canvas(), open.back().coverage->canvas());
      open.pop_back();
    };
    for (std::size_t i = 0; i < list.objects.size(); ++i) {
      const DisplayObject& object = list.objects[i];
      while (!open.empty() && object.depth > open.back().clip_depth) close();
      if (object.clip_depth) {
        // Within a mask, masks are not followed: the mask is the union of
        // what its other objects fill. A clip depth not above the mask's
        // own depth clips nothing.
        if (mask || *object.clip_depth <= object.depth) continue;
        // The mask clips the objects painted until it closes (those up to
        // its clip depth, and those of the masks opened inside it that hold
        // it open past it), so only the pixels they paint are kept apart
        // and clipped. The mask's own characters are read first, as
        // painting reads them, so that what they lack is told in the same
        // order.
        ObjectBox(object, outer, true, nesting);
        std::size_t end = i + 1;
        std::vector<std::uint16_t> clips{*object.clip_depth};
        for (; end < list.objects.size(); ++end) {
          const DisplayObject& next = list.objects[end];
          while (!clips.empty() && next.depth > clips.back()) clips.pop_back();
          if (clips.empty()) break;
          if (next.clip_depth && *next.clip_depth > next.depth) clips.push_back(*next.clip_depth);
        }
        const PixelBox clipped = ObjectsBox(list, i + 1, end, outer, false, nesting).Within(target.part());
        OpenMask m{*object.clip_depth, NewPicture(clipped), NewPicture(clipped)};
        // A mask clips whether or not it is visible, as players use it.
        PaintObject(m.coverage->canvas(), object, outer, ColourTransform{}, true, nesting);
        CopyPart(target, m.before->canvas());
        open.push_back(std::move(m));
        continue;
      }
      // What a mask is made of is drawn whatever its visibility.
      if (!object.visible && !mask) continue;
      PaintObject(target, object, outer, colour, mask, nesting);
    }
    while (!open.empty()) close();
  }

  std::vector<SceneNote> TakeNotes() { return std::move(notes_.notes); }

 private:
  void PaintObject(Canvas& target, const DisplayObject& object, const Affine& outer, const ColourTransform& colour,
                   bool mask, int nesting) {
    const Affine matrix = outer.After(AffineFrom(object.matrix));
    if (object.sprite && nesting >= kMostNesting) {
      notes_.Note(SceneNoteKind::kSpriteNotDrawn, object.character);
      return;
    }
    if (mask) {
      if (object.sprite) {
        PaintList(target, *object.sprite, matrix, ColourTransform{}, true, nesting + 1);
      } else {
        PaintCharacter(target, object, matrix, ColourTransform{}, true);
      }
      return;
    }
    const ColourTransform own = ComposedColourTransform(colour, object.colour_transform);
    if (!NeedsLayer(object)) {
      if (object.sprite) {
        PaintList(target, *object.sprite, matrix, own, false, nesting + 1);
      } else {
        PaintCharacter(target, object, matrix, own, false);
      }
      return;
    }
    // Painted apart: its filters and then its colour transform work on the
    // whole of its picture (so that a group fades as one, its shadow with
    // it), which its blend mode then composites onto the target. A lone
    // character without filters takes its colour transform as it paints.
    const std::unique_ptr<Picture> layer = NewPicture(ObjectBox(object, outer, false, nesting).Within(target.part()));
    const bool whole = object.sprite || !object.filters.empty();
    if (object.sprite) {
      PaintList(layer->canvas(), *object.sprite, matrix, ColourTransform{}, false, nesting + 1);
    } else {
      PaintCharacter(layer->canvas(), object, matrix, whole ? ColourTransform{} : own, false);
    }
    Bitmap& picture = layer->canvas().Mutable();
    if (!object.filters.empty()) ApplyFilters(picture, object.filters, options_.scale);
    if (whole && !IsIdentity(own)) TransformPixels(picture, own);
    Composite(target, layer->canvas(), object.blend_mode);
  }

  // The pixels of the frame that painting `object` (under its parent's
  // `outer`; in mask mode as a mask's coverage) can change: its
  // characters' painted boxes, a sprite's objects', its filters' reach
  // around them (the whole frame for a filter that paints where nothing
  // is), within the frame, as a picture of the whole frame would hold them.
  // It reads the characters that painting reads, in the same order, so
  // that what they lack is told as it was.
  PixelBox ObjectBox(const DisplayObject& object, const Affine& outer, bool mask, int nesting) {
    const Affine matrix = outer.After(AffineFrom(object.matrix));
    PixelBox box;
    if (object.sprite) {
      if (nesting >= kMostNesting) return {};
      box = ObjectsBox(*object.sprite, 0, object.sprite->objects.size(), matrix, mask, nesting + 1);
    } else {
      box = CharacterBox(object, matrix);
    }
    if (!mask) {
      // A filter that paints where nothing is does so over an empty
      // picture too.
      for (const Filter& filter : object.filters) {
        const auto reach = FilterReach(filter, options_.scale);
        box = reach ? box.Grown(reach->first, reach->second).Within(Whole()) : Whole();
      }
    }
    return box.Within(Whole());
  }

  // ObjectBox of the objects [from, to) of `list` that PaintList paints: a
  // mask among them is read, but changes nothing itself.
  PixelBox ObjectsBox(const DisplayList& list, std::size_t from, std::size_t to, const Affine& outer, bool mask,
                      int nesting) {
    PixelBox box;
    for (std::size_t i = from; i < to; ++i) {
      const DisplayObject& object = list.objects[i];
      if (object.clip_depth) {
        if (!mask && *object.clip_depth > object.depth) ObjectBox(object, outer, true, nesting);
        continue;
      }
      if (!object.visible && !mask) continue;
      box = box.With(ObjectBox(object, outer, mask, nesting));
    }
    return box;
  }

  // A shape's edges, read once a frame.
  const ShapeEdges& EdgesOf(std::uint16_t id, const DefineShapeRecord& shape, bool mask) {
    auto& edges = (mask ? mask_shapes_ : shapes_)[id];
    if (!edges) {
      ShapeEdges e = ShapeEdgesOf(shape.shape);
      edges = std::make_shared<const ShapeEdges>(mask ? MaskEdges(e) : std::move(e));
    }
    return *edges;
  }

  // A text's, an edit text's or a button's scene, made once a frame.
  const Scene& SceneOf(std::uint16_t id, const CharacterDefinition& d) {
    auto& scene = scenes_[id];
    if (!scene) {
      scene = std::make_shared<const Scene>(
          d.text != nullptr        ? TextSceneOf(*d.text, characters_)
          : d.edit_text != nullptr ? EditTextSceneOf(*d.edit_text, characters_)
                                   : ButtonSceneOf(*d.button, ButtonState::kUp, characters_));
    }
    return *scene;
  }

  // What PaintCharacter can paint of the object, in the frame's pixels.
  PixelBox CharacterBox(const DisplayObject& object, const Affine& matrix) {
    const CharacterDefinition d = characters_.Find(object.character);
    if (d.shape != nullptr) return PaintedBox(EdgesOf(object.character, *d.shape, false), matrix);
    if (d.morph != nullptr) return PaintedBox(MorphEdgesAt(*d.morph, object.ratio), matrix);
    if (d.text == nullptr && d.edit_text == nullptr && d.button == nullptr) return {};
    PixelBox box;
    for (const SceneCharacter& c : SceneOf(object.character, d).characters)
      if (c.edges) box = box.With(PaintedBox(*c.edges, matrix.After(c.transform)));
    return box;
  }

  // A character other than a sprite: a shape, a morph shape at the
  // object's ratio, a text, an edit text, a button in its up state.
  void PaintCharacter(Canvas& target, const DisplayObject& object, const Affine& matrix,
                      const ColourTransform& colour, bool mask) {
    const std::uint16_t id = object.character;
    const CharacterDefinition d = characters_.Find(id);
    if (d.shape != nullptr) {
      PaintEdges(target, EdgesOf(id, *d.shape, mask), matrix, colour, d.shape->non_zero_winding);
    } else if (d.morph != nullptr) {
      const ShapeEdges edges = MorphEdgesAt(*d.morph, object.ratio);
      PaintEdges(target, mask ? MaskEdges(edges) : edges, matrix, colour, false);
    } else if (d.text != nullptr || d.edit_text != nullptr || d.button != nullptr) {
      const Scene& scene = SceneOf(id, d);
      // Noted for every placement, as the flattened scene counted them.
      notes_.Append(Scene{{}, scene.notes}, Affine{}, ColourTransform{}, id);
      for (const SceneCharacter& c : scene.characters) {
        if (!c.edges) continue;
        const Affine t = matrix.After(c.transform);
        if (mask) {
          PaintEdges(target, MaskEdges(*c.edges), t, ColourTransform{}, c.non_zero_winding);
        } else {
          PaintEdges(target, *c.edges, t, ComposedColourTransform(colour, c.colour_transform), c.non_zero_winding);
        }
      }
    } else if (d.sprite) {
      // A sprite the timeline player could not give a display list.
    } else if (d.Defined()) {
      notes_.Note(SceneNoteKind::kNotDrawable, id);
    } else {
      notes_.Note(SceneNoteKind::kMissingCharacter, id);
    }
  }

  void PaintEdges(Canvas& target, const ShapeEdges& edges, const Affine& t, const ColourTransform& colour,
                  bool non_zero_winding) {
    if (IsIdentity(colour)) {
      target.Paint(edges, t, bitmaps_, non_zero_winding);
      return;
    }
    ShapeEdges transformed = edges;
    TransformColours(transformed, colour);
    ColourTransformedBitmaps bitmaps(bitmaps_, colour);
    target.Paint(transformed, t, &bitmaps, non_zero_winding);
  }

  CharacterSource& characters_;
  BitmapSource* bitmaps_;
  const FramePaintOptions& options_;
  std::uint64_t used_ = 0;  // pixels of the pictures alive
  Scene notes_;
  std::map<std::uint16_t, std::shared_ptr<const ShapeEdges>> shapes_, mask_shapes_;
  std::map<std::uint16_t, std::shared_ptr<const Scene>> scenes_;
};

void FillBackground(Bitmap& picture, const Colour& c) {
  const std::uint8_t pixel[4] = {static_cast<std::uint8_t>((c.r * c.a + 127) / 255),
                                 static_cast<std::uint8_t>((c.g * c.a + 127) / 255),
                                 static_cast<std::uint8_t>((c.b * c.a + 127) / 255), c.a};
  for (std::size_t i = 0; i + 3 < picture.rgba.size(); i += 4) std::copy(pixel, pixel + 4, &picture.rgba[i]);
}

}  // namespace

PaintedFrame PaintFrame(const DisplayList& list, CharacterSource& characters, BitmapSource* bitmaps,
                        const FramePaintOptions& options) {
  FramePainter painter(characters, bitmaps, options);
  const std::unique_ptr<FramePainter::Picture> frame = painter.NewPicture();
  Canvas& canvas = frame->canvas();
  if (options.background && !HoldsAlphaOrErase(list)) {
    FillBackground(canvas.Mutable(), *options.background);
    painter.PaintList(canvas, list, options.stage_to_pixels, ColourTransform{}, false, 0);
  } else if (options.background) {
    // The main timeline's alpha and erase objects work on its own picture,
    // which then lies over the stage's colour.
    painter.PaintList(canvas, list, options.stage_to_pixels, ColourTransform{}, false, 0);
    const std::unique_ptr<FramePainter::Picture> stage = painter.NewPicture();
    FillBackground(stage->canvas().Mutable(), *options.background);
    Composite(stage->canvas(), canvas, BlendMode::kNormal);
    canvas.Mutable() = stage->canvas().Take();
  } else {
    painter.PaintList(canvas, list, options.stage_to_pixels, ColourTransform{}, false, 0);
  }
  PaintedFrame painted;
  painted.picture = canvas.Take();
  painted.notes = painter.TakeNotes();
  return painted;
}

}  // namespace quarrimo
