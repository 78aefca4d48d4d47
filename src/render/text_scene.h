// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts as scenes of their fonts' glyphs, and as the characters they show.
//
// A static text (DefineText, DefineText2) is drawn as players draw it: its
// records in turn, each taking the font, height, colour and pen position
// of the records before it unless it states its own; each glyph's SHAPE
// filled with the record's colour, scaled from the font's em square (1024
// units; DefineFont3's 20480) to the record's height, placed at the pen and
// then moved on by the glyph's advance; all under the text's matrix. A
// record before any colour is drawn in transparent black, as players draw
// it. A glyph past its font's glyphs, and every glyph of a record whose font
// the movie lacks, is skipped and noted without moving the pen, as players
// skip them; a glyph without an outline (a space) only moves it.
//
// An edit text (DefineEditText) that uses its embedded font's outlines is
// drawn as a simple scene of its initial text: line by line (at each CR, LF
// or CR LF), left aligned within its bounds past the two-pixel gutter and
// its left margin, each line one ascent, descent and leading below the one
// before, its glyphs found through the font's code table and moved on by
// its layout's advances. Left out: word wrapping, alignment other than left,
// the right margin, kerning, and everything HTML lays out (its text is
// drawn without its tags, in the field's one font, size and colour). A
// password field shows an asterisk for each character.

#include <cstdint>
#include <string>

#include "render/scene.h"
#include "swf/text_records.h"

namespace quarrimo {

// The characters a static text shows.
struct TextString {
  // UTF-8: each glyph's code in its font's code table, a line break before
  // each record that moves the pen to another line (a new y offset). Codes
  // are taken as UCS-2, as the fonts of SWF 6 on hold them.
  std::string text;
  // Glyphs drawn as U+FFFD: no code in the table (DefineFont without its
  // DefineFontInfo, an index past the codes, a code of 0 or half of a
  // surrogate pair), or a font the movie lacks.
  std::uint64_t glyphs_without_code = 0;
  std::vector<SceneNote> notes;  // fonts the movie lacks
};

TextString TextStringOf(const DefineTextRecord& text, CharacterSource& characters);

// A static text's glyphs, in the text's own twips (the text's matrix
// applied); its notes say which fonts and glyphs it lacks. Its bounds are
// the ones the text states (text.bounds), in the same twips.
Scene TextSceneOf(const DefineTextRecord& text, CharacterSource& characters);

// An edit text's initial text as the field holds it: HTML when its HTML flag
// is set (kept as it is, tags and all), else plain text. UTF-8 when the
// bytes are UTF-8 (SWF 6 on), otherwise taken as Latin-1 (the text of older
// movies, in whatever code page the author's system had).
struct EditTextContent {
  std::string text;
  bool html = false;
};
EditTextContent EditTextContentOf(const DefineEditTextRecord& edit);

// Text of a movie as UTF-8: as it is when it is UTF-8, else each byte taken
// as Latin-1.
std::string TextOfBytes(ByteView bytes);

// The characters an edit text's initial text shows: HTML's tags left out,
// a paragraph's end (</p>) and <br> a line break, its entities read.
std::string PlainTextOf(const EditTextContent& content);

// An edit text drawn in its embedded font's outlines, in the field's twips
// (its bounds being the field's). A field drawn with a device font, or with
// a font named by its class, gives an empty scene and a note; a character
// without a glyph in the font is noted and skipped.
Scene EditTextSceneOf(const DefineEditTextRecord& edit, CharacterSource& characters);

}  // namespace quarrimo
