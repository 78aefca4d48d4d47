// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts as typed records: DefineText and DefineText2 (11, 33), static text
// drawn with a font's glyphs, and DefineEditText (37), a text field. Strings
// are the bytes the file holds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/bytes.h"
#include "swf/basic_records.h"
#include "swf/movie.h"
#include "swf/tag.h"

namespace quarrimo {

// One glyph of a text record: its index in the font's glyph table and how
// far the pen moves after it, in twips.
struct GlyphEntry {
  std::uint32_t index = 0;
  std::int32_t advance = 0;
  bool operator==(const GlyphEntry&) const = default;
};

// TEXTRECORD: a style change (each part when its flag is set) and a run of
// glyphs. The glyph entries stay packed as the file holds them, each
// GlyphBits + AdvanceBits wide, and Glyph() unpacks one: fields of no bits
// take no room, so a count is no measure of what the entries would take
// unpacked.
struct TextRecord {
  std::optional<std::uint16_t> font_id{};  // with a height
  std::optional<Colour> colour{};          // RGB in DefineText, RGBA in DefineText2
  std::optional<std::int16_t> x_offset{};  // twips, from the text's origin
  std::optional<std::int16_t> y_offset{};
  std::optional<std::uint16_t> height{};   // twips: the font's em square is drawn this tall
  std::uint8_t glyph_count = 0;
  ByteView glyph_bytes;  // the entries, from their first bit
  std::uint8_t glyph_bits = 0;
  std::uint8_t advance_bits = 0;

  // Entry `i` (below glyph_count).
  GlyphEntry Glyph(std::size_t i) const;
};

// DefineText (11) and DefineText2 (33). Records end at a 0 byte; a body
// that ends before it throws kTagTruncated.
struct DefineTextRecord {
  std::uint16_t id = 0;
  std::uint8_t version = 1;  // 1 or 2
  TwipsRect bounds;
  Matrix matrix;
  std::uint8_t glyph_bits = 0;
  std::uint8_t advance_bits = 0;
  std::vector<TextRecord> records;
};
DefineTextRecord ReadDefineText(const Tag& tag);

// DefineEditText's Align; other values give nothing.
enum class TextAlign : std::uint8_t { kLeft = 0, kRight = 1, kCenter = 2, kJustify = 3 };
std::optional<TextAlign> TextAlignFrom(std::uint8_t value);

struct EditTextLayout {
  std::optional<TextAlign> align = TextAlign::kLeft;
  std::uint16_t left_margin = 0;  // twips
  std::uint16_t right_margin = 0;
  std::uint16_t indent = 0;
  std::int16_t leading = 0;
};

// DefineEditText (37). Each optional part is there when its flag is set.
struct DefineEditTextRecord {
  std::uint16_t id = 0;
  TwipsRect bounds;
  bool word_wrap = false;
  bool multiline = false;
  bool password = false;
  bool read_only = false;
  bool auto_size = false;
  bool no_select = false;
  bool border = false;
  bool was_static = false;
  bool html = false;
  bool use_outlines = false;  // drawn with the font's glyphs rather than a device font
  std::optional<std::uint16_t> font_id{};
  std::optional<ByteView> font_class{};   // SWF 9 on: a font by its class name
  std::optional<std::uint16_t> height{};  // twips; with a font or a font class
  std::optional<Colour> colour{};         // RGBA
  std::optional<std::uint16_t> max_length{};
  std::optional<EditTextLayout> layout{};
  ByteView variable_name;
  std::optional<ByteView> initial_text{};
};
DefineEditTextRecord ReadDefineEditText(const Tag& tag);

}  // namespace quarrimo
