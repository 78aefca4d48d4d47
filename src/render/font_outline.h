// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A movie's embedded font as the TrueType writer takes it (FontOutline,
// truetype_writer.h): each glyph's SHAPE through the path builder, filled
// with the glyph's one fill, turned upright (SWF's y runs down, a font's up)
// and scaled to the font's units, with its code and advance.
//
// Units per em: DefineFont and DefineFont2 draw on a square of 1024 units,
// which the file keeps as they are. DefineFont3 draws on 20480, beyond the
// 16384 that TrueType allows, and is written at 4096, a fifth of its
// units: a power of two, as TrueType outlines should have, and a rounding
// of at most 1/8192 em. A font whose points lie so far out that they would
// not fit the file's coordinates is written at half as many units per em,
// and again, until they do.
//
// Codes are taken as UCS-2, as they are from SWF 6 on (the 8-bit ANSI codes
// of older fonts are the same numbers; their Shift-JIS codes are taken as
// they are). UCS-2 lies in the Basic Multilingual Plane, so these fonts'
// cmap is format 4 alone, unless their codes fall into more runs than
// format 4's 64 KB hold (some 8000), when format 12 comes beside it.
// Advances, ascent, descent, leading and kerning come from the layout when
// the font has one; without it the advance is the glyph's right
// edge and as much again as its left bearing (a quarter em for a glyph
// without an outline), and ascent and descent are the glyphs' extent. The
// name is the font's own, UTF-8 when it is valid UTF-8 and otherwise read
// as Latin-1 (the names of movies before SWF 6), or "Font <id>" when it
// has none.

#include <cstdint>
#include <string>

#include "platform/bytes.h"
#include "render/truetype_writer.h"
#include "swf/font_records.h"

namespace quarrimo {

// DefineFont2 and DefineFont3.
FontOutline FontOutlineOf(const DefineFont2Record& font);

// DefineFont, with the DefineFontInfo or DefineFontInfo2 that gives its
// name, style and codes (or none: no codes then).
FontOutline FontOutlineOf(const DefineFontRecord& font, const DefineFontInfoRecord* info);

// A font's name as the outline takes it: up to its first NUL, UTF-8 when
// it is valid UTF-8, else read as Latin-1; "Font <id>" when it is empty.
std::string FontNameText(ByteView name, std::uint16_t id);

}  // namespace quarrimo
