// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/frame_painter.h"

#include <map>
#include <memory>
#include <utility>

#include "render/button_scene.h"
#include "render/painter.h"
#include "render/shape_edges.h"
#include "render/text_scene.h"

namespace quarrimo {
namespace {

// The display list as one scene: each object's characters under the
// transforms of the objects it lies in. Masks are not drawn, and do not
// clip yet; blend modes and filters are not applied yet.
class Flattener {
 public:
  explicit Flattener(CharacterSource& characters) : characters_(characters) {}

  void Add(Scene& scene, const DisplayList& list, const Affine& outer, const ColourTransform& outer_colour) {
    for (const DisplayObject& object : list.objects) {
      if (!object.visible || object.clip_depth) continue;
      const Affine matrix = outer.After(AffineFrom(object.matrix));
      const ColourTransform colour = ComposedColourTransform(outer_colour, object.colour_transform);
      if (object.sprite) {
        Add(scene, *object.sprite, matrix, colour);
        continue;
      }
      Place(scene, object, matrix, colour);
    }
  }

 private:
  void Place(Scene& scene, const DisplayObject& object, const Affine& matrix, const ColourTransform& colour) {
    const std::uint16_t id = object.character;
    const CharacterDefinition d = characters_.Find(id);
    if (d.shape != nullptr || d.morph != nullptr) {
      SceneCharacter c;
      if (d.shape != nullptr) {
        auto& edges = shapes_[id];
        if (!edges) edges = std::make_shared<const ShapeEdges>(ShapeEdgesOf(d.shape->shape));
        c.edges = edges;
        c.bounds = d.shape->bounds;
        c.non_zero_winding = d.shape->non_zero_winding;
      } else {
        c.edges = std::make_shared<const ShapeEdges>(MorphEdgesAt(*d.morph, object.ratio));
        c.bounds = d.morph->start_bounds;
      }
      c.transform = matrix;
      c.colour_transform = colour;
      scene.Add(std::move(c), id);
    } else if (d.text != nullptr) {
      scene.Append(TextSceneOf(*d.text, characters_), matrix, colour, id);
    } else if (d.edit_text != nullptr) {
      scene.Append(EditTextSceneOf(*d.edit_text, characters_), matrix, colour, id);
    } else if (d.button != nullptr) {
      scene.Append(ButtonSceneOf(*d.button, ButtonState::kUp, characters_), matrix, colour, id);
    } else if (d.sprite) {
      // A sprite the timeline player could not give a display list.
    } else if (d.Defined()) {
      scene.Note(SceneNoteKind::kNotDrawable, id);
    } else {
      scene.Note(SceneNoteKind::kMissingCharacter, id);
    }
  }

  CharacterSource& characters_;
  std::map<std::uint16_t, std::shared_ptr<const ShapeEdges>> shapes_;
};

}  // namespace

PaintedFrame PaintFrame(const DisplayList& list, CharacterSource& characters, BitmapSource* bitmaps,
                        const FramePaintOptions& options) {
  Canvas canvas(options.width, options.height, options.max_pixels);
  PaintedFrame frame;
  if (options.background) {
    Bitmap& picture = canvas.Mutable();
    const Colour c = *options.background;
    for (std::size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
      picture.rgba[i] = static_cast<std::uint8_t>((c.r * c.a + 127) / 255);
      picture.rgba[i + 1] = static_cast<std::uint8_t>((c.g * c.a + 127) / 255);
      picture.rgba[i + 2] = static_cast<std::uint8_t>((c.b * c.a + 127) / 255);
      picture.rgba[i + 3] = c.a;
    }
  }
  Scene scene;
  Flattener(characters).Add(scene, list, Affine{}, ColourTransform{});
  PaintScene(canvas, scene, options.stage_to_pixels, bitmaps);
  frame.picture = canvas.Take();
  frame.notes = std::move(scene.notes);
  return frame;
}

}  // namespace quarrimo
