// SPDX-License-Identifier: GPL-3.0-or-later
#include "swf/text_records.h"

#include <array>

#include "swf/bit_reader.h"
#include "swf/enum_from.h"

namespace quarrimo {

GlyphEntry TextRecord::Glyph(std::size_t i) const {
  BitReader bits(glyph_bytes);
  // Entries have a fixed width and are packed without padding, so entry i is reached by skipping:
  // with 5 index bits and 7 advance bits, entry 2 starts at bit 24.
  bits.SkipBits(std::uint64_t{i} * (unsigned{glyph_bits} + advance_bits));
  GlyphEntry e;
  e.index = bits.ub(glyph_bits);
  e.advance = bits.sb(advance_bits);
  return e;
}

DefineTextRecord ReadDefineText(const Tag& tag) {
  BitReader bits(tag.body);
  DefineTextRecord r;
  r.id = bits.u16le();
  r.version = tag.code == Code(TagCode::kDefineText2) ? 2 : 1;
  r.bounds = ReadRect(bits);
  r.matrix = ReadMatrix(bits);
  r.glyph_bits = bits.u8();
  r.advance_bits = bits.u8();
  for (;;) {
    const std::uint8_t flags = bits.u8();
    if (flags == 0) return r;
    TextRecord t;
    if (flags & 0x08) t.font_id = bits.u16le();
    if (flags & 0x04) t.colour = r.version >= 2 ? ReadRgba(bits) : ReadRgb(bits);
    if (flags & 0x01) t.x_offset = bits.s16le();
    if (flags & 0x02) t.y_offset = bits.s16le();
    // The height shares the font's flag but is stored after both offsets, so the flag is tested a
    // second time here.
    if (flags & 0x08) t.height = bits.u16le();
    t.glyph_count = bits.u8();
    // Each record carries the tag's two widths so that Glyph() can decode it without the
    // DefineTextRecord.
    t.glyph_bits = r.glyph_bits;
    t.advance_bits = r.advance_bits;
    const std::uint64_t entry_bits = std::uint64_t{t.glyph_count} * (unsigned{r.glyph_bits} + r.advance_bits);
    const std::size_t start = bits.BytesUsed();
    // The entries are stepped over, not decoded. Three of 12 bits take 36 bits, which Align()
    // rounds up to 5 bytes, where the next record's flags begin.
    bits.SkipBits(entry_bits);
    bits.Align();
    // This is a view into the tag's body, so the record must not outlive the movie's bytes.
    t.glyph_bytes = tag.body.subspan(start, bits.BytesUsed() - start);
    r.records.push_back(t);
  }
}

std::optional<TextAlign> TextAlignFrom(std::uint8_t value) {
  return Known(value, std::array{TextAlign::kLeft, TextAlign::kRight, TextAlign::kCenter, TextAlign::kJustify});
}

DefineEditTextRecord ReadDefineEditText(const Tag& tag) {
  BitReader bits(tag.body);
  DefineEditTextRecord r;
  r.id = bits.u16le();
  r.bounds = ReadRect(bits);
  // Both flag bytes come before the optional fields, and the fields follow in an order of their
  // own: has_text is the top bit of the first byte, yet its string is read last.
  const std::uint8_t a = bits.u8();
  const std::uint8_t b = bits.u8();
  const bool has_text = (a & 0x80) != 0;
  r.word_wrap = (a & 0x40) != 0;
  r.multiline = (a & 0x20) != 0;
  r.password = (a & 0x10) != 0;
  r.read_only = (a & 0x08) != 0;
  const bool has_colour = (a & 0x04) != 0;
  const bool has_max_length = (a & 0x02) != 0;
  const bool has_font = (a & 0x01) != 0;
  const bool has_font_class = (b & 0x80) != 0;
  r.auto_size = (b & 0x40) != 0;
  const bool has_layout = (b & 0x20) != 0;
  r.no_select = (b & 0x10) != 0;
  r.border = (b & 0x08) != 0;
  r.was_static = (b & 0x04) != 0;
  r.html = (b & 0x02) != 0;
  r.use_outlines = (b & 0x01) != 0;
  if (has_font) r.font_id = bits.u16le();
  if (has_font_class) r.font_class = ReadString(bits);
  // The format's documents tie the height to the font id alone; a font
  // class has one too.
  if (has_font || has_font_class) r.height = bits.u16le();
  if (has_colour) r.colour = ReadRgba(bits);
  if (has_max_length) r.max_length = bits.u16le();
  if (has_layout) {
    EditTextLayout& l = r.layout.emplace();
    l.align = TextAlignFrom(bits.u8());
    l.left_margin = bits.u16le();
    l.right_margin = bits.u16le();
    l.indent = bits.u16le();
    l.leading = bits.s16le();
  }
  // The variable name has no flag, so it is read every time; the initial text starts where it
  // ends.
  r.variable_name = ReadString(bits);
  if (has_text) r.initial_text = ReadString(bits);
  return r;
}

}  // namespace quarrimo
