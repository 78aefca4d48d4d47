// SPDX-License-Identifier: GPL-3.0-or-later
#include "swf/font_records.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "swf/basic_records.h"
#include "swf/bit_reader.h"
#include "swf/enum_from.h"

namespace quarrimo {
namespace {

// The outline of one glyph in [start, limit) of the body. A room bounded by
// the next offset may be empty (equal or falling offsets: no outline) or
// hold the bit widths alone; the last glyph of a DefineFont has the rest of
// the body and its SHAPE whole. A start past the body's end throws
// kTagTruncated; a limit past it reads to the end.
Shape ReadGlyph(ByteView body, std::uint64_t start, std::uint64_t limit, bool bounded = true) {
  if (start > body.size()) {
    throw ProblemError(ReadCode::kTagTruncated,
                       {.offset = body.size(), .needed = start - body.size() + 1, .available = 0});
  }
  if (limit > body.size()) limit = body.size();
  BitReader bits(body.first(static_cast<std::size_t>(std::max(limit, start))), static_cast<std::size_t>(start));
  if (bounded && limit <= start) return {};
  if (bounded && limit - start == 1) {
    Shape widths;
    ShapeStyles& s = widths.styles.emplace_back();
    s.fill_bits = static_cast<std::uint8_t>(bits.ub(4));
    s.line_bits = static_cast<std::uint8_t>(bits.ub(4));
    return widths;
  }
  return ReadShape(bits, 1);
}

}  // namespace

std::optional<LanguageCode> LanguageCodeFrom(std::uint8_t value) {
  return Known(value, std::array{LanguageCode::kNone, LanguageCode::kLatin, LanguageCode::kJapanese,
                                 LanguageCode::kKorean, LanguageCode::kSimplifiedChinese,
                                 LanguageCode::kTraditionalChinese});
}

DefineFontRecord ReadDefineFont(const Tag& tag) {
  BitReader bits(tag.body);
  DefineFontRecord r;
  r.id = bits.u16le();
  if (bits.remaining() == 0) return r;
  const std::size_t table = bits.BytesUsed();
  const std::uint16_t first = bits.u16le();
  const std::size_t count = first / 2;  // a first offset of 0 or 1 counts no glyph
  if (count == 0) return r;
  r.offsets.push_back(first);
  for (std::size_t i = 1; i < count; ++i) r.offsets.push_back(bits.u16le());
  for (std::size_t i = 0; i < count; ++i) {
    const bool last = i + 1 == count;
    const std::uint64_t limit = last ? tag.body.size() : table + std::uint64_t{r.offsets[i + 1]};
    r.glyphs.push_back(ReadGlyph(tag.body, table + std::uint64_t{r.offsets[i]}, limit, !last));
  }
  return r;
}

namespace {

DefineFont2Record ReadFont2(const Tag& tag, bool outlines) {
  BitReader bits(tag.body);
  DefineFont2Record r;
  r.id = bits.u16le();
  r.version = tag.code == Code(TagCode::kDefineFont3) ? 3 : 2;
  const std::uint8_t flags = bits.u8();
  r.has_layout = (flags & 0x80) != 0;
  r.shift_jis = (flags & 0x40) != 0;
  r.small_text = (flags & 0x20) != 0;
  r.ansi = (flags & 0x10) != 0;
  r.wide_offsets = (flags & 0x08) != 0;
  r.wide_codes = (flags & 0x04) != 0;
  r.italic = (flags & 0x02) != 0;
  r.bold = (flags & 0x01) != 0;
  r.language = LanguageCodeFrom(bits.u8());
  r.name = ReadLengthPrefixed(bits);
  const std::uint16_t count = bits.u16le();
  const std::size_t table = bits.BytesUsed();
  const std::size_t offset_bytes = r.wide_offsets ? 4 : 2;
  const auto offset = [&] { return r.wide_offsets ? bits.u32le() : std::uint32_t{bits.u16le()}; };
  for (unsigned i = 0; i < count; ++i) r.offsets.push_back(offset());
  // A font without glyphs may end its tables before the code table offset.
  if (count > 0 || bits.remaining() >= offset_bytes) r.code_table_offset = offset();
  if (count > 0) {
    const std::uint64_t codes_at = std::uint64_t{table} + *r.code_table_offset;
    for (std::size_t i = 0; outlines && i < count; ++i) {
      const std::uint64_t limit = i + 1 < count ? table + std::uint64_t{r.offsets[i + 1]} : codes_at;
      r.glyphs.push_back(ReadGlyph(tag.body, table + std::uint64_t{r.offsets[i]}, limit));
    }
    if (codes_at > tag.body.size()) {
      throw ProblemError(ReadCode::kTagTruncated,
                         {.offset = tag.body.size(), .needed = codes_at - tag.body.size() + 1, .available = 0});
    }
    bits = BitReader(tag.body, static_cast<std::size_t>(codes_at));
    for (unsigned i = 0; i < count; ++i) r.codes.push_back(r.wide_codes ? bits.u16le() : bits.u8());
  }
  if (!r.has_layout || !outlines) return r;
  FontLayout& layout = r.layout.emplace();
  layout.ascent = bits.u16le();
  layout.descent = bits.u16le();
  layout.leading = bits.s16le();
  for (unsigned i = 0; i < count; ++i) layout.advances.push_back(bits.s16le());
  // Files of early versions end here.
  if (bits.remaining() > 0)
    for (unsigned i = 0; i < count; ++i) layout.bounds.push_back(ReadRect(bits));
  if (bits.remaining() > 0) {
    const std::uint16_t pairs = bits.u16le();
    layout.kerning.emplace();
    for (unsigned i = 0; i < pairs; ++i) {
      KerningRecord k;
      k.left = r.wide_codes ? bits.u16le() : bits.u8();
      k.right = r.wide_codes ? bits.u16le() : bits.u8();
      k.adjustment = bits.s16le();
      layout.kerning->push_back(k);
    }
  }
  return r;
}

}  // namespace

DefineFont2Record ReadDefineFont2(const Tag& tag) { return ReadFont2(tag, /*outlines=*/true); }

DefineFont2Record ReadDefineFont2Codes(const Tag& tag) { return ReadFont2(tag, /*outlines=*/false); }

DefineFontInfoRecord ReadDefineFontInfo(const Tag& tag) {
  BitReader bits(tag.body);
  DefineFontInfoRecord r;
  r.font_id = bits.u16le();
  r.version = tag.code == Code(TagCode::kDefineFontInfo2) ? 2 : 1;
  r.name = ReadLengthPrefixed(bits);
  const std::uint8_t flags = bits.u8();
  // The format's documents put Shift-JIS above ANSI here, the other way
  // round from DefineFont2; fonts of Latin script set the upper one, so it
  // is ANSI, as in DefineFont2.
  r.small_text = (flags & 0x20) != 0;
  r.ansi = (flags & 0x10) != 0;
  r.shift_jis = (flags & 0x08) != 0;
  r.italic = (flags & 0x04) != 0;
  r.bold = (flags & 0x02) != 0;
  r.wide_codes = (flags & 0x01) != 0;
  if (r.version >= 2) r.language = LanguageCodeFrom(bits.u8());
  while (bits.remaining() > 0) r.codes.push_back(r.wide_codes ? bits.u16le() : bits.u8());
  return r;
}

DefineFont4Record ReadDefineFont4(const Tag& tag) {
  BitReader bits(tag.body);
  DefineFont4Record r;
  r.id = bits.u16le();
  const std::uint8_t flags = bits.u8();
  r.has_font_data = (flags & 0x04) != 0;
  r.italic = (flags & 0x02) != 0;
  r.bold = (flags & 0x01) != 0;
  r.name = ReadString(bits);
  r.data = bits.rest();
  return r;
}

DefineFontNameRecord ReadDefineFontName(const Tag& tag) {
  BitReader bits(tag.body);
  DefineFontNameRecord r;
  r.font_id = bits.u16le();
  r.name = ReadString(bits);
  r.copyright = ReadString(bits);
  return r;
}

}  // namespace quarrimo
