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
void Composite(Bitmap& target, const Bitmap& layer, BlendMode mode) {
  constexpr float k = 1.0f / 255.0f;
  std::uint8_t* d = target.rgba.data();
  const std::uint8_t* s = layer.rgba.data();
  const std::size_t bytes = std::min(target.rgba.size(), layer.rgba.size());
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
void Clip(Bitmap& inner, const Bitmap& outer, const Bitmap& coverage) {
  std::uint8_t* t = inner.rgba.data();
  const std::uint8_t* o = outer.rgba.data();
  const std::uint8_t* m = coverage.rgba.data();
  const std::size_t bytes = std::min({inner.rgba.size(), outer.rgba.size(), coverage.rgba.size()});
  for (std::size_t i = 0; i + 3 < bytes; i += 4) {
    const int keep = m[i + 3];
    if (keep == 255) continue;
    for (int c = 0; c < 4; ++c) {
      const int before = o[i + c], after = t[i + c];
      t[i + c] = static_cast<std::uint8_t>(before + ((after - before) * keep + (after >= before ? 127 : -127)) / 255);
    }
  }
}

class FramePainter {
 public:
  FramePainter(CharacterSource& characters, BitmapSource* bitmaps, const FramePaintOptions& options)
      : characters_(characters), bitmaps_(bitmaps), options_(options) {}

  // A transparent picture of the frame's size, counted against the budget
  // while it lives.
  class Picture {
   public:
    Picture(FramePainter& painter, std::uint64_t& used)
        : canvas_(Reserve(painter, used)), used_(used), pixels_(std::uint64_t{painter.options_.width} *
                                                               painter.options_.height) {
      canvas_.set_anti_aliased(painter.options_.anti_aliased);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture() { used_ -= pixels_; }
    Canvas& canvas() { return canvas_; }

   private:
    static Canvas Reserve(FramePainter& painter, std::uint64_t& used) {
      const FramePaintOptions& o = painter.options_;
      const std::uint64_t pixels = std::uint64_t{o.width} * o.height;
      if (used + pixels > o.max_pixels) throw PaintRefused(o.width, o.height, o.max_pixels - std::min(used, o.max_pixels));
      Canvas canvas(o.width, o.height, o.max_pixels);
      used += pixels;
      return canvas;
    }
    Canvas canvas_;
    std::uint64_t& used_;
    std::uint64_t pixels_;
  };

  std::unique_ptr<Picture> NewPicture() { return std::make_unique<Picture>(*this, used_); }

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
      Clip(target.Mutable(), open.back().before->canvas().picture(), open.back().coverage->canvas().picture());
      open.pop_back();
    };
    for (const DisplayObject& object : list.objects) {
      while (!open.empty() && object.depth > open.back().clip_depth) close();
      if (object.clip_depth) {
        // Within a mask, masks are not followed: the mask is the union of
        // what its other objects fill. A clip depth not above the mask's
        // own depth clips nothing.
        if (mask || *object.clip_depth <= object.depth) continue;
        OpenMask m{*object.clip_depth, NewPicture(), NewPicture()};
        // A mask clips whether or not it is visible, as players use it.
        PaintObject(m.coverage->canvas(), object, outer, ColourTransform{}, true, nesting);
        m.before->canvas().Mutable().rgba = target.picture().rgba;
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
    const std::unique_ptr<Picture> layer = NewPicture();
    const bool whole = object.sprite || !object.filters.empty();
    if (object.sprite) {
      PaintList(layer->canvas(), *object.sprite, matrix, ColourTransform{}, false, nesting + 1);
    } else {
      PaintCharacter(layer->canvas(), object, matrix, whole ? ColourTransform{} : own, false);
    }
    Bitmap& picture = layer->canvas().Mutable();
    if (!object.filters.empty()) ApplyFilters(picture, object.filters, options_.scale);
    if (whole && !IsIdentity(own)) TransformPixels(picture, own);
    Composite(target.Mutable(), picture, object.blend_mode);
  }

  // A character other than a sprite: a shape, a morph shape at the
  // object's ratio, a text, an edit text, a button in its up state.
  void PaintCharacter(Canvas& target, const DisplayObject& object, const Affine& matrix,
                      const ColourTransform& colour, bool mask) {
    const std::uint16_t id = object.character;
    const CharacterDefinition d = characters_.Find(id);
    if (d.shape != nullptr) {
      auto& edges = (mask ? mask_shapes_ : shapes_)[id];
      if (!edges) {
        ShapeEdges e = ShapeEdgesOf(d.shape->shape);
        edges = std::make_shared<const ShapeEdges>(mask ? MaskEdges(e) : std::move(e));
      }
      PaintEdges(target, *edges, matrix, colour, d.shape->non_zero_winding);
    } else if (d.morph != nullptr) {
      const ShapeEdges edges = MorphEdgesAt(*d.morph, object.ratio);
      PaintEdges(target, mask ? MaskEdges(edges) : edges, matrix, colour, false);
    } else if (d.text != nullptr || d.edit_text != nullptr || d.button != nullptr) {
      auto& scene = scenes_[id];
      if (!scene) {
        scene = std::make_shared<const Scene>(
            d.text != nullptr        ? TextSceneOf(*d.text, characters_)
            : d.edit_text != nullptr ? EditTextSceneOf(*d.edit_text, characters_)
                                     : ButtonSceneOf(*d.button, ButtonState::kUp, characters_));
      }
      // Noted for every placement, as the flattened scene counted them.
      notes_.Append(Scene{{}, scene->notes}, Affine{}, ColourTransform{}, id);
      for (const SceneCharacter& c : scene->characters) {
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
    Composite(stage->canvas().Mutable(), canvas.picture(), BlendMode::kNormal);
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
