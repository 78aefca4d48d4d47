// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Full mode's items of texts and buttons: what they show as text files,
// and as SVG documents and PNG pictures drawn with the characters they are
// made of (the fonts' glyphs, a button's shapes and texts), which the
// movie's character dictionary holds.
//
// A text's characters are read as the walk lists it (its glyph entries and
// its fonts' code tables, never their outlines): its text file is made then,
// and its facts carry the text. Its drawings are made when saved or
// previewed, each over the bounds its tag states (a button's: the union of
// the stated bounds of what its state shows), like a shape's.

#include "extract/item.h"
#include "extract/walk_state.h"

namespace quarrimo {

// DefineText and DefineText2: "<id>.TXT" (txt) and "<id>.text.SVG" (svg).
void DefineTextHandler(TagContext& ctx, const Tag& tag);
// DefineEditText: "<id>.TXT", or "<id>.HTM" (htm) when the field holds
// HTML, with its initial text; "<id>.text.SVG" when the field is drawn in
// its embedded font's outlines. A field without an initial text is listed
// by its variable, "<id> <variable>" ("<id>" when it has none; kind none),
// with nothing to save.
void DefineEditTextHandler(TagContext& ctx, const Tag& tag);
// DefineButton and DefineButton2: for each of the up, over and down states
// that has records, "<id>.<state>.SVG" and "<id>.<state>.PNG".
void DefineButtonHandler(TagContext& ctx, const Tag& tag);

}  // namespace quarrimo
