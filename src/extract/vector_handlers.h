// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Full mode's vector items: shapes as SVG documents and PNG pictures, morph
// shapes at their start and end, embedded fonts as font files with a sheet
// of their glyphs. The handlers read no more of a tag than its item's line
// and facts need (an id, bounds, a glyph count, a name); the records are
// read, drawn and written when the item is made, from the movie's character
// dictionary (characters.h), which the walk fills as it goes.

#include <cstdint>

#include "extract/item.h"
#include "extract/walk_state.h"
#include "render/bitmap_source.h"

namespace quarrimo {

// DefineShape 1 to 4: "<id>.SVG" (svg) and "<id>.shape.PNG" (png), the
// picture over the shape's bounds at the walk's scale.
void DefineShapeHandler(TagContext& ctx, const Tag& tag);
// DefineMorphShape 1 and 2: "<id>.start.SVG", "<id>.end.SVG" and their
// pictures "<id>.start.PNG", "<id>.end.PNG".
void DefineMorphShapeHandler(TagContext& ctx, const Tag& tag);
// DefineFont, DefineFont2 and DefineFont3 with glyphs: "<id>.TTF" (ttf) and
// "<id>.glyphs.SVG" (svg); without glyphs, "<id> <name>" (kind none).
void DefineFontHandler(TagContext& ctx, const Tag& tag);
// DefineFont4 with an OpenType font: "<id>.OTF" (otf) as it stands; without
// one, "<id> <name>" (kind none).
void DefineFont4Handler(TagContext& ctx, const Tag& tag);

// A deferred item that can show itself without making its bytes: a vector
// item painted for the window's preview, at scale 1 or smaller so that
// neither side passes `most_side` pixels. Premultiplied RGBA; throws as
// making the item would.
class PictureRecipe : public BytesRecipe {
 public:
  virtual Bitmap Picture(std::uint32_t most_side) const = 0;
};

}  // namespace quarrimo
