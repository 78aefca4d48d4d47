// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/button_scene.h"

#include <algorithm>
#include <map>
#include <vector>

#include "render/geometry.h"
#include "render/shape_edges.h"
#include "render/text_scene.h"

namespace quarrimo {
namespace {

// Gathers the records of a button that show in one state and turns the character behind each into
// scene content. ButtonSceneOf starts a Builder, whose Of picks and orders the records and works
// out their colours, then hands each to Place, which looks the character up and adds it. A nested
// button leads from Place back into Of, so the two recurse, sharing the list of open buttons and
// the scenes already built.
bool Shows(const ButtonRecord& r, ButtonState state) {
  switch (state) {
    case ButtonState::kUp: return r.up;
    case ButtonState::kOver: return r.over;
    case ButtonState::kDown: return r.down;
  }
  return false;
}

// The colour transform a DefineButton's DefineButtonCxform gives every
// record: its transforms applied in turn.
ColourTransform ButtonColourTransform(const DefineButtonRecord& button, CharacterSource& characters) {
  ColourTransform t;
  if (button.version != 1) return t;
  // The transforms hang on the button's entry in the character source, not on its record, so the
  // button is looked up by its own id.
  const CharacterDefinition self = characters.Find(button.id);
  if (self.button_cxform == nullptr) return t;
  for (const ColourTransform& next : self.button_cxform->transforms) t = ComposedColourTransform(next, t);
  return t;
}

class Builder {
 public:
  explicit Builder(CharacterSource& characters) : characters_(characters) {}

  Scene Of(const DefineButtonRecord& button, ButtonState state) {
    Scene scene;
    // Pushed before any record is placed, so that a record naming this same button finds it in
    // open_ and is noted instead of recursing without end.
    open_.push_back(button.id);
    std::vector<const ButtonRecord*> shown;
    for (const ButtonRecord& r : button.records)
      if (Shows(r, state)) shown.push_back(&r);
    // Stable, as equal depths must keep record order: depths 3, 1, 3 give the 1, then both 3s as
    // listed.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const ButtonRecord* a, const ButtonRecord* b) { return a->depth < b->depth; });
    const ColourTransform whole = ButtonColourTransform(button, characters_);
    for (const ButtonRecord* r : shown) {
      // Records are in ascending depth by now, so those left out are the deepest-numbered ones.
      if (scene.characters.size() >= kMostSceneCharacters) {
        scene.Note(SceneNoteKind::kTooManyCharacters, button.id, static_cast<std::uint32_t>(kMostSceneCharacters));
        break;
      }
      const ColourTransform colour =
          r->colour_transform ? ComposedColourTransform(whole, *r->colour_transform) : whole;
      Place(scene, button.id, *r, AffineFrom(r->matrix), colour);
    }
    open_.pop_back();
    return scene;
  }

 private:
  void Place(Scene& scene, std::uint16_t owner, const ButtonRecord& r, const Affine& matrix,
             const ColourTransform& colour) {
    const std::uint16_t id = r.character_id;
    const CharacterDefinition d = characters_.Find(id);
    if (d.shape != nullptr) {
      SceneCharacter c;
      c.edges = std::make_shared<ShapeEdges>(ShapeEdgesOf(d.shape->shape));
      c.bounds = d.shape->bounds;
      c.transform = matrix;
      c.colour_transform = colour;
      c.non_zero_winding = d.shape->non_zero_winding;
      scene.Add(std::move(c), owner);
    } else if (d.morph != nullptr) {
      SceneCharacter c;
      c.edges = std::make_shared<ShapeEdges>(MorphEdgesAt(*d.morph, 0));
      c.bounds = d.morph->start_bounds;
      c.transform = matrix;
      c.colour_transform = colour;
      scene.Add(std::move(c), owner);
    } else if (d.text != nullptr) {
      scene.Append(TextSceneOf(*d.text, characters_), matrix, colour, owner);
    } else if (d.edit_text != nullptr) {
      scene.Append(EditTextSceneOf(*d.edit_text, characters_), matrix, colour, owner);
    } else if (d.button != nullptr) {
      if (std::find(open_.begin(), open_.end(), id) != open_.end() ||
          open_.size() >= static_cast<std::size_t>(kMostNestedButtons)) {
        scene.Note(SceneNoteKind::kButtonsTooDeep, id);
        return;
      }
      // A button shown by many records is worked out once.
      auto it = nested_.find(id);
      // The stored scene carries neither this record's matrix nor its colour; Append applies them
      // at each use, so one copy serves differently placed records.
      if (it == nested_.end()) it = nested_.emplace(id, Of(*d.button, ButtonState::kUp)).first;
      scene.Append(it->second, matrix, colour, owner);
    } else if (d.sprite) {
      scene.Note(SceneNoteKind::kSpriteNotDrawn, id);
    } else if (d.Defined()) {
      scene.Note(SceneNoteKind::kNotDrawable, id);
    } else {
      scene.Note(SceneNoteKind::kMissingCharacter, id);
    }
  }

  CharacterSource& characters_;
  std::vector<std::uint16_t> open_;  // the buttons being built, outermost first
  // Up-state scenes by button id, kept for one ButtonSceneOf call.
  std::map<std::uint16_t, Scene> nested_;
};

}  // namespace

// Looks at the records' state flags alone, so a record whose character is missing still counts; a
// button without records has no state.
bool ButtonHasState(const DefineButtonRecord& button, ButtonState state) {
  return std::any_of(button.records.begin(), button.records.end(),
                     [&](const ButtonRecord& r) { return Shows(r, state); });
}

Scene ButtonSceneOf(const DefineButtonRecord& button, ButtonState state, CharacterSource& characters) {
  return Builder(characters).Of(button, state);
}

}  // namespace quarrimo
