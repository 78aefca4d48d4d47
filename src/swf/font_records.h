// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fonts as typed records: DefineFont (10) with its glyph outlines,
// DefineFont2 and DefineFont3 (48, 75) with codes and layout, DefineFontInfo
// and DefineFontInfo2 (13, 62) that give a DefineFont its codes, DefineFont4
// (91) with its OpenType data, and DefineFontName (88). Names are the bytes
// the file holds (UTF-8 from SWF 6 on, a legacy code page before).
//
// A glyph's outline is the SHAPE at its offset, read no further than the
// next glyph's offset (or the end of the glyph table): glyphs whose offsets
// are equal have no outline at all, one of a single byte only its bit
// widths. A SHAPE that does not end within its room throws kTagTruncated.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/bytes.h"
#include "swf/movie.h"
#include "swf/shape_records.h"
#include "swf/tag.h"

namespace quarrimo {

// LanguageCode; 0 is "none". Other values give nothing.
enum class LanguageCode : std::uint8_t {
  kNone = 0,
  kLatin = 1,
  kJapanese = 2,
  kKorean = 3,
  kSimplifiedChinese = 4,
  kTraditionalChinese = 5,
};
std::optional<LanguageCode> LanguageCodeFrom(std::uint8_t value);

// DefineFont (10): outlines only; DefineFontInfo gives their codes.
struct DefineFontRecord {
  std::uint16_t id = 0;
  // From the start of the table; the first is the table's own size, two
  // bytes a glyph, so it gives the glyph count. A font with no glyphs may
  // end after its id.
  std::vector<std::uint16_t> offsets;
  std::vector<Shape> glyphs;  // one per offset
};
DefineFontRecord ReadDefineFont(const Tag& tag);

struct KerningRecord {
  std::uint16_t left = 0;  // codes
  std::uint16_t right = 0;
  std::int16_t adjustment = 0;  // in the font's units
};

// FontAscent and what follows it, present when the flags say so. Files of
// early versions end after the advances; they then have no bounds and no
// kerning (`bounds` empty, `kerning` nothing).
struct FontLayout {
  std::uint16_t ascent = 0;
  std::uint16_t descent = 0;
  std::int16_t leading = 0;
  std::vector<std::int16_t> advances;  // one per glyph
  std::vector<TwipsRect> bounds;       // one per glyph, or none
  std::optional<std::vector<KerningRecord>> kerning{};
};

// DefineFont2 (48) and DefineFont3 (75). DefineFont3's glyphs are drawn on
// a square of 20 × 1024 units, DefineFont2's on 1024: its outlines, layout
// and kerning are in units 20 times finer (kept as stored).
struct DefineFont2Record {
  std::uint16_t id = 0;
  std::uint8_t version = 2;  // 2 or 3
  bool has_layout = false;
  bool shift_jis = false;
  bool small_text = false;
  bool ansi = false;
  bool wide_offsets = false;  // 32-bit offset table
  bool wide_codes = false;    // 16-bit codes (always in DefineFont3)
  bool italic = false;
  bool bold = false;
  std::optional<LanguageCode> language{};
  ByteView name;
  // From the start of the offset table, one per glyph; the glyph count is
  // their number.
  std::vector<std::uint32_t> offsets;
  // Where the code table begins, from the same place. Fonts without glyphs
  // may leave it out.
  std::optional<std::uint32_t> code_table_offset{};
  std::vector<Shape> glyphs;
  std::vector<std::uint16_t> codes;  // one per glyph, in the glyphs' order
  std::optional<FontLayout> layout{};
};
DefineFont2Record ReadDefineFont2(const Tag& tag);
// The same font's head, offsets and codes alone, its outlines and layout
// not read (`glyphs` and `layout` left empty): what a text's characters
// need of it, for a fraction of the reading.
DefineFont2Record ReadDefineFont2Codes(const Tag& tag);

// DefineFontInfo (13) and DefineFontInfo2 (62): the name, style and codes of
// a DefineFont's glyphs. The codes run to the end of the body.
struct DefineFontInfoRecord {
  std::uint16_t font_id = 0;
  std::uint8_t version = 1;  // 1 or 2
  ByteView name;
  bool small_text = false;
  bool shift_jis = false;
  bool ansi = false;
  bool italic = false;
  bool bold = false;
  bool wide_codes = false;
  std::optional<LanguageCode> language{};  // DefineFontInfo2
  std::vector<std::uint16_t> codes;
};
DefineFontInfoRecord ReadDefineFontInfo(const Tag& tag);

// DefineFont4 (91): a CFF-flavoured OpenType font for the text engine.
struct DefineFont4Record {
  std::uint16_t id = 0;
  bool has_font_data = false;
  bool italic = false;
  bool bold = false;
  ByteView name;
  ByteView data;  // the font file, when it has one
};
DefineFont4Record ReadDefineFont4(const Tag& tag);

// DefineFontName (88): the names a font was made from.
struct DefineFontNameRecord {
  std::uint16_t font_id = 0;
  ByteView name;
  ByteView copyright;
};
DefineFontNameRecord ReadDefineFontName(const Tag& tag);

}  // namespace quarrimo
