// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Several characters drawn together, as a frame of the player places them:
// what a text (its glyphs) and a button's state (the characters of its
// records) are drawn as. Each character is a shape's edges (a DefineShape's,
// a morph shape's at a ratio, a glyph's filled with its text's colour)
// under a transform into the scene's twips and a colour transform, in depth
// order, the first beneath. A scene becomes one SVG document (SceneSvg) or
// one picture (PaintScene), its characters composited source over.
//
// Colour transforms are applied to the characters' styles before they are
// drawn (TransformColours): to solid colours, gradient records and line
// colours; a bitmap fill's pixels go through it on a copy of the bitmap
// (ColourTransformedBitmaps), so the movie's bitmap is never changed.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render/bitmap_source.h"
#include "render/geometry.h"
#include "render/painter.h"
#include "render/shape_edges.h"
#include "swf/basic_records.h"
#include "swf/button_records.h"
#include "swf/font_records.h"
#include "swf/movie.h"
#include "swf/shape_records.h"
#include "swf/text_records.h"

namespace quarrimo {

// ---------------------------------------------------------------------------
// Colour transforms

// `c` through `t`: each channel times its multiplier (8.8 fixed point) plus
// its addition, kept within 0 to 255, as players compute it. The colour is
// straight (not premultiplied), as the styles hold it.
Colour TransformedColour(const Colour& c, const ColourTransform& t);

// Whether `t` changes no colour.
bool IsIdentity(const ColourTransform& t);

// `inner` and then `outer` as one transform, as players concatenate the
// transforms of characters nested in each other: the multipliers
// multiplied, the inner addition scaled by the outer multiplier, without
// the clamping between them that applying them in turn would do (beyond
// what 16 bits hold, which no colour needs).
ColourTransform ComposedColourTransform(const ColourTransform& outer, const ColourTransform& inner);

// The colours of every style of `edges` (fills, lines, lines' fills; solid
// colours and gradient records) through `t`. Bitmap fills keep their ids:
// their pixels go through ColourTransformedBitmaps.
void TransformColours(ShapeEdges& edges, const ColourTransform& t);

// The bitmaps of `source` through a colour transform: each bitmap asked for
// is copied once and its pixels transformed (taken out of premultiplied
// alpha, transformed, premultiplied again).
class ColourTransformedBitmaps : public BitmapSource {
 public:
  ColourTransformedBitmaps(BitmapSource* source, const ColourTransform& transform)
      : source_(source), transform_(transform) {}
  const Bitmap* Find(std::uint16_t id) override;

 private:
  BitmapSource* source_;
  ColourTransform transform_;
  std::map<std::uint16_t, std::optional<Bitmap>> copies_;
};

// ---------------------------------------------------------------------------
// Where scenes find the movie's characters

// What the movie defines under an id, as far as a scene draws it: at most
// one of the records (a DefineFont with the DefineFontInfo that gives its
// codes, when the movie has one; a DefineButton with its DefineButtonCxform).
// A character that is none of these (a bitmap, a sound, a video) has
// `other` set; an id that the movie does not define, nothing at all.
struct CharacterDefinition {
  const DefineShapeRecord* shape = nullptr;
  const DefineMorphShapeRecord* morph = nullptr;
  const DefineFont2Record* font2 = nullptr;  // DefineFont2 and DefineFont3
  const DefineFontRecord* font = nullptr;
  const DefineFontInfoRecord* font_info = nullptr;  // with `font`
  const DefineTextRecord* text = nullptr;
  const DefineEditTextRecord* edit_text = nullptr;
  const DefineButtonRecord* button = nullptr;
  const DefineButtonCxformRecord* button_cxform = nullptr;  // with a DefineButton
  bool sprite = false;
  bool other = false;
  bool Defined() const {
    return shape || morph || font2 || font || text || edit_text || button || sprite || other;
  }
};

// The caller's view of the movie's characters (the extractor's character
// dictionary; a test's own records). The records it points to stay valid
// as long as the source does.
class CharacterSource {
 public:
  virtual ~CharacterSource() = default;
  virtual CharacterDefinition Find(std::uint16_t id) = 0;
};

// ---------------------------------------------------------------------------
// Scenes

struct SceneCharacter {
  // Shared: a glyph used many times in one colour is one set of edges.
  std::shared_ptr<const ShapeEdges> edges;
  // In the character's own twips: what its definition states, or the extent
  // of its edges (glyphs, which state none).
  TwipsRect bounds;
  Affine transform;  // the character's twips to the scene's
  ColourTransform colour_transform;
  bool non_zero_winding = false;  // DefineShape4's fill rule
};

// What a scene could not draw, for the caller to report: one note for each
// kind and id, counting how often it was met.
enum class SceneNoteKind : std::uint8_t {
  // id: a font the movie does not define (or defines as something else).
  kMissingFont,
  // id: the font; index: the first glyph index past its glyphs.
  kMissingGlyph,
  // id: a character that a button's record names and the movie does not define.
  kMissingCharacter,
  // id: a sprite in a button (its first frame is not drawn), or one nested in
  // sprites deeper than the frame painter follows.
  kSpriteNotDrawn,
  // id: a character of a kind a button cannot show (a font, a bitmap, a sound).
  kNotDrawable,
  // id: a button nested in buttons deeper than kMostNestedButtons, or in itself.
  kButtonsTooDeep,
  // id: an edit text drawn with a device font rather than embedded outlines.
  kDeviceFont,
  // id: an edit text whose font is named by its class, which no dictionary holds.
  kFontByClassName,
  // id: the font; index: the first character of an edit text that it has no glyph for.
  kMissingCharacterCode,
  // id: the text or button whose scene reached kMostSceneCharacters; index: that many.
  kTooManyCharacters,
};

// The most characters a scene holds: a text's glyphs, a button's characters
// with those of the texts and buttons in it. Past this, what a movie's
// counts could make of a scene (a text of millions of glyphs, buttons
// nested in buttons by thousands of records each) is left out and noted. A
// scene this full holds some 7 MB of characters; a button keeps one for each
// button nested in it.
inline constexpr std::size_t kMostSceneCharacters = std::size_t{1} << 16;

struct SceneNote {
  SceneNoteKind kind = SceneNoteKind::kMissingFont;
  std::uint16_t id = 0;
  std::uint32_t index = 0;  // what the kind says; the first met
  std::uint64_t count = 1;
  bool operator==(const SceneNote&) const = default;
};

struct Scene {
  std::vector<SceneCharacter> characters;  // the first beneath
  std::vector<SceneNote> notes;

  // Counts another of the note's kind for `id`, or adds it.
  void Note(SceneNoteKind kind, std::uint16_t id, std::uint32_t index = 0);
  // Adds a character on top, unless the scene holds kMostSceneCharacters
  // already (then notes it, for `owner`, and returns false).
  bool Add(SceneCharacter character, std::uint16_t owner);
  // Another scene's characters on top of this one's, under `transform` and
  // `colour_transform` (a character's of a button that shows a text, or
  // another button), with its notes; as many as Add takes.
  void Append(const Scene& inner, const Affine& transform, const ColourTransform& colour_transform,
              std::uint16_t owner);
};

// The extent of a shape's edges in its twips, curves to their extremes (not
// their control points); nothing for a shape without edges.
std::optional<TwipsRect> EdgeBounds(const ShapeEdges& edges);

// The union of the characters' bounds, each transformed into the scene's
// twips, rounded outwards to whole twips; nothing for an empty scene.
std::optional<TwipsRect> SceneBounds(const Scene& scene);

// The scene's characters painted over `canvas`, the scene's twips mapped by
// `twips_to_pixels`. Bitmap fills from `bitmaps`, through each character's
// colour transform.
void PaintScene(Canvas& canvas, const Scene& scene, const Affine& twips_to_pixels, BitmapSource* bitmaps);

// The scene's picture over `view` (twips of the scene) at `scale` (1: a
// pixel is 20 twips): ceil(width × scale / 20) by ceil(height × scale / 20)
// pixels, transparent where nothing is drawn. Throws PaintRefused beyond
// `max_pixels`.
Bitmap PaintScene(const Scene& scene, const TwipsRect& view, double scale, BitmapSource* bitmaps,
                  std::uint64_t max_pixels);

// The scene as one SVG document whose view box is `view` (twips of the
// scene), each character's paths in a <g> with its transform, its paint
// servers' ids prefixed by its place ("c0_", "c1_", …). `movie_version`
// decides the smoothing of bitmap fills.
std::string SceneSvg(const Scene& scene, const TwipsRect& view, BitmapSource* bitmaps, std::uint8_t movie_version);

}  // namespace quarrimo
