// SPDX-License-Identifier: GPL-3.0-or-later
// Fonts, texts, buttons, filters and the timeline's tags as typed records,
// built field by field as the format lays them out and read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "bit_writer.h"
#include "swf/button_records.h"
#include "swf/filter_records.h"
#include "swf/font_records.h"
#include "swf/frame_records.h"
#include "swf/text_records.h"
#include "swf/timeline_records.h"
#include "swf/vector_tags.h"
#include "swf_builder.h"
#include "vector_records_support.h"

namespace quarrimo {
namespace {

using test::AsText;
using test::BitWriter;
using test::Bytes;
using test::Concat;
using test::ShapeRecordWriter;
using test::TagOf;

// A glyph's SHAPE: one fill bit, no line bits, a square of side `side`.
Bytes GlyphShape(std::int32_t side) {
  // Both widths go in one byte, and ShapeRecordWriter is given the same 1 and 0. If the two
  // disagreed, the style fields would be packed at one width and read at another, and every record
  // after them would be misread.
  BitWriter w;
  w.Ub(1, 4).Ub(0, 4);
  ShapeRecordWriter(w, 1, 0)
      .StyleChange({.move_to = std::pair{0, 0}, .fill1 = 1})
      .Line(side, 0)
      .Line(0, side)
      .Line(-side, 0)
      .Line(0, -side)
      .End();
  return w.Take();
}

// The four edges of a glyph read from GlyphShape(side).
void ExpectSquare(const Shape& glyph, std::int32_t side) {
  // A move, four edges and the end record make 1 + 4 + 1 = 6. The size is asserted first because
  // the lines below index up to 5.
  ASSERT_EQ(glyph.records.size(), 6u);
  // A style change with only a move and fill 1: the fields it does not carry must stay empty,
  // since the whole record is compared.
  EXPECT_EQ(glyph.records[0], ShapeRecord(StyleChange{.move_to = Point{0, 0}, .fill_style1 = 1}));
  EXPECT_EQ(glyph.records[1], ShapeRecord(StraightEdge{{side, 0}}));
  // Index 4 is the last edge, the one that closes the square at its start; a reader that lost its
  // place among the bits would show it here.
  EXPECT_EQ(glyph.records[4], ShapeRecord(StraightEdge{{0, -side}}));
  EXPECT_EQ(glyph.records[5], ShapeRecord(EndOfShape{}));
}

// ---------------------------------------------------------------------------
// Fonts

TEST(FontRecords, DefineFont) {
  // Three glyphs: a square, one whose offset equals the next (no outline),
  // a larger square. Offsets from the table, the first its size.
  const Bytes a = GlyphShape(100), c = GlyphShape(1000);
  // Three offsets of 2 bytes each: the first glyph starts 6 bytes after the table does. The id
  // before the table is not counted, so in the body that is byte 2 + 6 = 8.
  const auto table = std::uint16_t{6};
  // The second and third offsets are the same number, so the second glyph spans no bytes at all
  // and `c` belongs to the third.
  const Bytes body = Concat({test::U16(3), test::U16(table), test::U16(static_cast<std::uint16_t>(table + a.size())),
                             test::U16(static_cast<std::uint16_t>(table + a.size())), a, c});
  // The body holds no glyph count. The reader can only get it from the first offset: 6 bytes of
  // table divided by 2 per entry gives 3 glyphs.
  const DefineFontRecord r = ReadDefineFont(TagOf(10, body));
  EXPECT_EQ(r.id, 3);
  EXPECT_EQ(r.offsets, (std::vector<std::uint16_t>{6, static_cast<std::uint16_t>(6 + a.size()),
                                                   static_cast<std::uint16_t>(6 + a.size())}));
  ASSERT_EQ(r.glyphs.size(), 3u);
  ExpectSquare(r.glyphs[0], 100);
  // A glyph without an outline has no records, not even an end record, which is how it differs
  // from a shape that was read and found empty.
  EXPECT_TRUE(r.glyphs[1].records.empty());
  EXPECT_TRUE(r.glyphs[1].styles.empty());
  ExpectSquare(r.glyphs[2], 1000);
  // Cut to its id alone it is a font without glyphs.
  test::ExpectEveryCutTruncated(10, body, [](const Tag& t) { ReadDefineFont(t); }, {2});

  // A device font's DefineFont may end after its id.
  const Bytes id_alone = test::U16(4);
  // With no table there is no first offset to count glyphs from, so both lists stay empty and
  // nothing is thrown.
  const DefineFontRecord empty = ReadDefineFont(TagOf(10, id_alone));
  EXPECT_TRUE(empty.offsets.empty());
  EXPECT_TRUE(empty.glyphs.empty());

  // An outline that runs past the next glyph's offset is cut short there.
  const Bytes overlapping = Concat({test::U16(3), test::U16(4), test::U16(6), a, c});
  // A first offset of 4 means two glyphs, and the second starts at 6. That leaves the first one
  // only the 2 bytes from 4 to 6, too few for the header and records of a square.
  const std::optional<Problem> p = test::ProblemOf([&] { ReadDefineFont(TagOf(10, overlapping)); });
  ASSERT_TRUE(p);
  EXPECT_EQ(p->code, ReadCode::kTagTruncated);
  // The id takes 2 bytes and the next glyph starts 6 into the table, so the limit is body byte 8.
  // Offset plus available must give that glyph's limit and not the end of the body, which is much
  // further on.
  EXPECT_EQ(p->figures.offset + p->figures.available, 2u + 6u);
}

// A DefineFont2 or 3 body: two glyphs (squares of 100 and 200) with codes
// 'A' and 'B', the offsets and codes as wide as the flags say, and the
// layout when asked for (with its bounds and kerning unless `early`).
struct Font2Layout {
  bool early = false;  // the tag ends after the advances
  // How many kerning pairs follow the count. With 0 the count is still written, which is not the
  // same as a layout that stops before it.
  std::uint16_t kerning = 1;
};
// A font body with the two lengths at which it may be cut and still be read. Both stay 0 without a
// layout, and `bounds_end` stays 0 in a layout that ends early.
struct Font2Bytes {
  Bytes body;
  std::size_t advances_end = 0, bounds_end = 0;  // with a layout
};
// Builds the body in the order of its fields. The glyph offsets come from the real sizes of the
// glyphs, so a change to GlyphShape needs no change here. The positions are noted while appending,
// because they depend on the widths chosen.
Font2Bytes Font2Body(bool wide_offsets, bool wide_codes, std::optional<Font2Layout> layout) {
  const Bytes g0 = GlyphShape(100), g1 = GlyphShape(200);
  const std::uint32_t width = wide_offsets ? 4 : 2;
  // Offsets count from the start of the offset table, so the first glyph lies behind all three
  // entries: 6 bytes in when they are narrow, 12 when they are wide.
  const std::uint32_t first = 3 * width;  // two offsets and the code table offset
  const auto offset = [&](std::uint32_t v) {
    return wide_offsets ? test::U32(v) : test::U16(static_cast<std::uint16_t>(v));
  };
  // The same width serves the code table and the kerning pairs, since one flag governs both.
  const auto code = [&](std::uint16_t v) { return wide_codes ? test::U16(v) : test::U8(static_cast<std::uint8_t>(v)); };
  // Layout is 0x80, small text 0x20, wide offsets 0x08, wide codes 0x04 and bold 0x01. With a
  // layout, wide offsets and narrow codes the byte is 0x80 + 0x20 + 0x08 + 0x01 = 0xA9. Small text
  // and bold are set in every case, so that the flags left clear beside them can be told apart.
  const std::uint8_t flags = static_cast<std::uint8_t>((layout ? 0x80 : 0) | 0x20 | (wide_offsets ? 0x08 : 0) |
                                                       (wide_codes ? 0x04 : 0) | 0x01);
  Font2Bytes out;
  Bytes& body = out.body;
  // The name's length of 5 takes in its closing 0, and the string is built with an explicit length
  // because a plain literal would stop before that byte. The third offset is the code table's: it
  // lies behind both glyphs.
  body = Concat({test::U16(7), test::U8(flags), test::U8(1), test::U8(5), test::Text(std::string("Sans\0", 5)),
                 test::U16(2), offset(first), offset(first + static_cast<std::uint32_t>(g0.size())),
                 offset(first + static_cast<std::uint32_t>(g0.size() + g1.size())), g0, g1, code('A'), code('B')});
  // Without a layout the codes are the last thing in the body.
  if (!layout) return out;
  // Ascent, descent, leading, then one advance per glyph. The leading of -10 is stored as 65526
  // and must come back signed.
  test::Append(body, Concat({test::U16(900), test::U16(200), test::U16(static_cast<std::uint16_t>(-10)),
                             test::U16(1100), test::U16(1200)}));
  // Taken before the early return, so it marks the end of the advances in both forms of the
  // layout.
  out.advances_end = body.size();
  if (layout->early) return out;
  // The rectangles are packed in bits, so they go through a writer of their own and are appended
  // as whole bytes. The kerning count then starts at a byte, at `bounds_end`.
  BitWriter bounds;
  test::WriteRect(bounds, 0, 100, 0, 100);
  test::WriteRect(bounds, 0, 200, -200, 0);
  test::Append(body, bounds.Take());
  out.bounds_end = body.size();
  test::Append(body, test::U16(layout->kerning));
  // Each pair has its own adjustment, -40 and then -41, so a reader that repeated or swapped pairs
  // would be caught although the letters are the same.
  for (std::uint16_t i = 0; i < layout->kerning; ++i)
    test::Append(body, Concat({code('A'), code('B'), test::U16(static_cast<std::uint16_t>(-40 - i))}));
  return out;
}

// The cases cross the two widths with the forms of the layout, because each width moves everything
// behind it: a wrong one shows up in the glyphs, the codes or the kerning.
TEST(FontRecords, DefineFont2And3) {
  struct Case {
    const char* name;
    std::uint16_t code;
    bool wide_offsets, wide_codes;
    std::optional<Font2Layout> layout;
  };
  const Case cases[] = {
      {"narrow offsets and codes, no layout", 48, false, false, std::nullopt},
      {"wide offsets, narrow codes, layout and kerning", 48, true, false, Font2Layout{}},
      {"narrow offsets, wide codes, two kerning pairs", 48, false, true, Font2Layout{.kerning = 2}},
      {"DefineFont3, wide both, no kerning", 75, true, true, Font2Layout{.kerning = 0}},
      {"a layout that ends after the advances", 48, false, true, Font2Layout{.early = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Font2Bytes font = Font2Body(c.wide_offsets, c.wide_codes, c.layout);
    const Bytes& body = font.body;
    const DefineFont2Record r = ReadDefineFont2(TagOf(c.code, body));
    EXPECT_EQ(r.id, 7);
    // The version comes from the tag code, as nothing in the body tells a DefineFont3 from a
    // DefineFont2.
    EXPECT_EQ(r.version, c.code == 75 ? 3 : 2);
    EXPECT_EQ(r.has_layout, c.layout.has_value());
    EXPECT_FALSE(r.shift_jis);
    EXPECT_TRUE(r.small_text);
    EXPECT_FALSE(r.ansi);
    EXPECT_EQ(r.wide_offsets, c.wide_offsets);
    EXPECT_EQ(r.wide_codes, c.wide_codes);
    EXPECT_FALSE(r.italic);
    EXPECT_TRUE(r.bold);
    EXPECT_EQ(r.language, LanguageCode::kLatin);
    EXPECT_EQ(AsText(r.name), std::string("Sans\0", 5)) << "the name keeps its own 0 byte";
    ASSERT_EQ(r.glyphs.size(), 2u);
    // The table has three entries but only two are glyphs; the code table's offset is kept apart
    // from them.
    EXPECT_EQ(r.offsets.size(), 2u);
    ExpectSquare(r.glyphs[0], 100);
    ExpectSquare(r.glyphs[1], 200);
    EXPECT_EQ(r.codes, (std::vector<std::uint16_t>{'A', 'B'}));
    // Asserted and not just expected, since the checks below dereference the record's layout
    // whenever the case has one.
    ASSERT_EQ(r.layout.has_value(), c.layout.has_value());
    if (c.layout) {
      EXPECT_EQ(r.layout->ascent, 900);
      EXPECT_EQ(r.layout->descent, 200);
      EXPECT_EQ(r.layout->leading, -10);
      EXPECT_EQ(r.layout->advances, (std::vector<std::int16_t>{1100, 1200}));
      if (c.layout->early) {
        EXPECT_TRUE(r.layout->bounds.empty());
        // Kerning that is absent is an empty optional. A count of 0 gives a list with nothing in
        // it, and the case with no kerning pairs asserts that difference below.
        EXPECT_FALSE(r.layout->kerning);
      } else {
        EXPECT_EQ(r.layout->bounds, (std::vector<TwipsRect>{{0, 100, 0, 100}, {0, 200, -200, 0}}));
        ASSERT_TRUE(r.layout->kerning);
        ASSERT_EQ(r.layout->kerning->size(), c.layout->kerning);
        for (std::size_t i = 0; i < r.layout->kerning->size(); ++i) {
          EXPECT_EQ((*r.layout->kerning)[i].left, 'A');
          EXPECT_EQ((*r.layout->kerning)[i].right, 'B');
          // The index is cast to int because subtracting a std::size_t would turn -40 into a huge
          // unsigned number.
          EXPECT_EQ((*r.layout->kerning)[i].adjustment, -40 - static_cast<int>(i));
        }
      }
    }
    // Cut after the advances or after the bounds, a layout reads as one of
    // the early files'.
    std::set<std::size_t> whole;
    // A cut one byte past `bounds_end` splits the kerning count and is refused again, so only
    // these exact lengths are exempt. The early layout needs no entry: its advances end where the
    // body does, and only shorter bodies are tried.
    if (c.layout && !c.layout->early) whole = {font.advances_end, font.bounds_end};
    test::ExpectEveryCutTruncated(c.code, body, [](const Tag& t) { ReadDefineFont2(t); }, whole);
  }
}

// The smallest fonts, where the reader must decide from the bytes left whether a field is there,
// and a font whose offsets point nowhere.
TEST(FontRecords, FontsWithoutGlyphs) {
  // No glyphs: the code table offset may be there or not.
  const Bytes head = Concat({test::U16(2), test::U8(0x00), test::U8(0), test::U8(1), test::Text("X"), test::U16(0)});
  const DefineFont2Record bare = ReadDefineFont2(TagOf(48, head));
  EXPECT_TRUE(bare.glyphs.empty());
  // The body ends with the glyph count, so the offset is reported as missing and not as 0.
  EXPECT_FALSE(bare.code_table_offset);
  // With no glyphs the table holds this one narrow entry, so the code table would start 2 bytes
  // from the table's start.
  const Bytes head_and_offset = Concat({head, test::U16(2)});
  const DefineFont2Record with_offset = ReadDefineFont2(TagOf(48, head_and_offset));
  EXPECT_EQ(with_offset.code_table_offset, 2u);
  EXPECT_TRUE(with_offset.codes.empty());

  // A glyph offset past the body.
  const Bytes far = Concat({test::U16(2), test::U8(0x00), test::U8(0), test::U8(0), test::U16(1), test::U16(400),
                            test::U16(404), test::U8(0x10), test::U8(0)});
  // The whole body is 13 bytes and the table starts at byte 7, so an offset of 400 lies far
  // outside. It must be reported as a truncated tag before any outline is read.
  const std::optional<Problem> p = test::ProblemOf([&] { ReadDefineFont2(TagOf(48, far)); });
  ASSERT_TRUE(p);
  EXPECT_EQ(p->code, ReadCode::kTagTruncated);
}

TEST(FontRecords, FontInfoFont4AndName) {
  // DefineFontInfo: narrow codes to the end of the body. Its flag bits:
  // small text, ANSI, Shift-JIS, italic, bold, wide codes.
  const Bytes info1 = Concat({test::U16(3), test::U8(4), test::Text("Mono"), test::U8(0x36), test::Text("abc")});
  // The flag byte 0x36 is 0x20 small text + 0x10 ANSI + 0x04 italic + 0x02 bold. Shift-JIS (0x08)
  // and wide codes (0x01) are clear, so the last three bytes are three codes.
  const DefineFontInfoRecord a = ReadDefineFontInfo(TagOf(13, info1));
  EXPECT_EQ(a.font_id, 3);
  EXPECT_EQ(a.version, 1);
  EXPECT_EQ(AsText(a.name), "Mono");
  EXPECT_TRUE(a.small_text);
  EXPECT_TRUE(a.ansi);
  EXPECT_FALSE(a.shift_jis);
  EXPECT_TRUE(a.italic);
  EXPECT_TRUE(a.bold);
  EXPECT_FALSE(a.wide_codes);
  // Code 13 has no language byte. Reading one would swallow the first code, 'a'.
  EXPECT_FALSE(a.language);
  EXPECT_EQ(a.codes, (std::vector<std::uint16_t>{'a', 'b', 'c'}));

  // DefineFontInfo2: a language, wide codes.
  const Bytes info2 = Concat({test::U16(3), test::U8(0), test::U8(0x09), test::U8(2), test::U16(0x3042),
                              test::U16(0x3044)});
  // The flags 0x09 are Shift-JIS 0x08 and wide codes 0x01. The name has a length of 0, so the
  // flags follow its length byte directly.
  const DefineFontInfoRecord b = ReadDefineFontInfo(TagOf(62, info2));
  EXPECT_EQ(b.version, 2);
  EXPECT_TRUE(b.shift_jis);
  EXPECT_FALSE(b.ansi);
  EXPECT_EQ(b.language, LanguageCode::kJapanese);
  EXPECT_EQ(b.codes, (std::vector<std::uint16_t>{0x3042, 0x3044}));
  const Bytes half_code = Concat({info2, test::U8(0x30)});
  // Five bytes are left for codes of two bytes each. The odd one is reported as damage and not
  // dropped.
  EXPECT_EQ(test::ProblemOf([&] { ReadDefineFontInfo(TagOf(62, half_code)); })->code, ReadCode::kTagTruncated);
  const Bytes unknown_language = Concat({test::U16(3), test::U8(0), test::U8(1), test::U8(9)});
  // A language number with no LanguageCode does not make the record unreadable; it gives the same
  // empty value as a tag without the field.
  EXPECT_EQ(ReadDefineFontInfo(TagOf(62, unknown_language)).language, std::nullopt);

  const Bytes font_data = test::Text("OTTO....");
  // 0x06 is 0x04 for font data present and 0x02 for italic; bold, 0x01, is clear. Unlike the names
  // above, this one has no length before it and ends at a 0 byte, and the data runs from there to
  // the end of the body.
  const Bytes font4 = Concat({test::U16(8), test::U8(0x06), test::Text("Serif"), test::U8(0), font_data});
  const DefineFont4Record c = ReadDefineFont4(TagOf(91, font4));
  EXPECT_EQ(c.id, 8);
  EXPECT_TRUE(c.has_font_data);
  EXPECT_TRUE(c.italic);
  EXPECT_FALSE(c.bold);
  EXPECT_EQ(AsText(c.name), "Serif");
  EXPECT_EQ(AsText(c.data), "OTTO....");

  const Bytes names =
      Concat({test::U16(8), test::Text("Serif Bold"), test::U8(0), test::Text("(c) them"), test::U8(0)});
  // Two strings in a row, each closed by a 0 byte that is not part of the value read.
  const DefineFontNameRecord d = ReadDefineFontName(TagOf(88, names));
  EXPECT_EQ(d.font_id, 8);
  EXPECT_EQ(AsText(d.name), "Serif Bold");
  EXPECT_EQ(AsText(d.copyright), "(c) them");
}

// ---------------------------------------------------------------------------
// Texts

TEST(TextRecords, DefineText) {
  // GlyphBits 7, AdvanceBits 9; records of each style flag, and one of
  // glyphs alone.
  BitWriter w;
  // The body is written by hand so that each run can pick its own style flags; the reader has to
  // find where a run ends from the flags, the glyph count and the two bit widths alone.
  w.U16(5);
  test::WriteRect(w, 0, 3000, -500, 100);
  test::WriteMatrix(w, {.tx = 40, .ty = 400});
  w.U8(7).U8(9);
  struct Run {
    std::uint8_t flags;
    Bytes style;
    std::vector<GlyphEntry> glyphs;
  };
  // In 0x8F the top bit marks a record and the low four call for font 0x08, colour 0x04, y offset
  // 0x02 and x offset 0x01. The fields are stored as font, colour, x, y, and the height comes last
  // and only with a font. Index 127 is the largest of 7 bits, and -256 and 255 are the ends of a
  // signed 9-bit advance.
  const std::vector<Run> runs = {
      {0x8F, Concat({test::U16(2), Bytes{1, 2, 3, 4}, test::U16(static_cast<std::uint16_t>(-20)), test::U16(300),
                     test::U16(480)}),
       {{0, 200}, {127, -256}, {64, 255}}},
      {0x82, test::U16(600), {{5, 10}}},
      {0x80, {}, {}},
  };
  for (const Run& run : runs) {
    w.U8(run.flags).Raw(run.style).U8(static_cast<std::uint8_t>(run.glyphs.size()));
    // An entry is 7 + 9 = 16 bits, so a run of three takes 6 bytes and the next record's flags
    // start on a byte.
    for (const GlyphEntry& g : run.glyphs) w.Ub(g.index, 7).Sb(g.advance, 9);
  }
  // A byte of 0 where a record's flags would stand ends the list.
  w.U8(0);
  const Bytes body = w.Take();
  // Code 33 makes this version 2, whose colours carry an alpha byte. Read as version 1, the run
  // would lose a byte and its x offset would start inside the colour.
  const DefineTextRecord r = ReadDefineText(TagOf(33, body));
  EXPECT_EQ(r.id, 5);
  EXPECT_EQ(r.version, 2);
  EXPECT_EQ(r.bounds, (TwipsRect{0, 3000, -500, 100}));
  EXPECT_EQ(r.matrix.translate_y, 400);
  ASSERT_EQ(r.records.size(), 3u);
  const TextRecord& styled = r.records[0];
  EXPECT_EQ(styled.font_id, 2);
  EXPECT_EQ(styled.colour, (Colour{1, 2, 3, 4}));
  EXPECT_EQ(styled.x_offset, -20);
  EXPECT_EQ(styled.y_offset, 300);
  EXPECT_EQ(styled.height, 480);
  // Fields that a run does not set stay empty. They are not filled in from the run before, so
  // whoever draws the text has to carry the style over.
  EXPECT_FALSE(r.records[1].font_id);
  EXPECT_FALSE(r.records[1].x_offset);
  EXPECT_EQ(r.records[1].y_offset, 600);
  EXPECT_EQ(r.records[2].glyph_count, 0);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    ASSERT_EQ(r.records[i].glyph_count, runs[i].glyphs.size());
    // Glyphs are asked for one by one through Glyph, so each index must land on its own bits; the
    // runs differ in length to check that.
    for (std::size_t g = 0; g < runs[i].glyphs.size(); ++g) EXPECT_EQ(r.records[i].Glyph(g), runs[i].glyphs[g]);
  }
  // Without its final 0 byte, or cut anywhere.
  test::ExpectEveryCutTruncated(33, body, [](const Tag& t) { ReadDefineText(t); });

  // DefineText's colours are RGB; glyph fields of no bits take no room.
  BitWriter v1;
  v1.U16(6);
  test::WriteRect(v1, 0, 0, 0, 0);
  test::WriteMatrix(v1, {});
  // 0x84 is a record with a colour alone. Both widths are 0, so the 255 glyphs take no bytes and
  // the next record's flags come right after the count.
  v1.U8(0).U8(0).U8(0x84).Rgb(9, 8, 7).U8(255).U8(0x84).Rgb(1, 1, 1).U8(0).U8(0);
  const Bytes text1 = v1.Take();
  const DefineTextRecord t = ReadDefineText(TagOf(11, text1));
  EXPECT_EQ(t.version, 1);
  ASSERT_EQ(t.records.size(), 2u);
  EXPECT_EQ(t.records[0].colour, (Colour{9, 8, 7, 255}));
  EXPECT_EQ(t.records[0].glyph_count, 255);
  // The last glyph of the 255 still answers, with zeros, though no bits stand for it.
  EXPECT_EQ(t.records[0].Glyph(254), (GlyphEntry{0, 0}));
  EXPECT_EQ(t.records[1].colour, (Colour{1, 1, 1, 255}));
}

// The two flag bytes decide which fields are there, and a field misjudged moves all those behind
// it. The variable name at the end is written in every case and shows whether the reader kept its
// place.
TEST(TextRecords, DefineEditText) {
  struct Case {
    const char* name;
    std::uint8_t a, b;  // the flag bytes
    Bytes fields;       // what the flags call for before the variable name
  };
  // Alignment, left and right margin, indent and a signed leading: 9 bytes that come as a whole or
  // not at all.
  const Bytes layout = Concat({test::U8(2), test::U16(10), test::U16(20), test::U16(30),
                               test::U16(static_cast<std::uint16_t>(-4))});
  const Case cases[] = {
      {"no flags", 0x00, 0x00, {}},
      {"everything", 0xFF, 0xFF,
       Concat({test::U16(3), test::Text("Font_"), test::U8(0), test::U16(240), Bytes{1, 2, 3, 4}, test::U16(99),
               layout})},
      {"a font class and its height", 0x00, 0x80, Concat({test::Text("Font_"), test::U8(0), test::U16(240)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    w.U16(12);
    test::WriteRect(w, -40, 4000, -40, 600);
    // The variable name has no flag of its own, so it is present even when no other field is.
    w.U8(c.a).U8(c.b).Raw(c.fields).String("_root.score");
    // The top bit of the first flag byte announces the initial text, the last field of the body.
    if (c.a & 0x80) w.String("<b>hi</b>");
    const Bytes body = w.Take();
    const DefineEditTextRecord r = ReadDefineEditText(TagOf(37, body));
    EXPECT_EQ(r.id, 12);
    EXPECT_EQ(r.bounds, (TwipsRect{-40, 4000, -40, 600}));
    const bool all = c.a == 0xFF;
    EXPECT_EQ(r.word_wrap, all);
    EXPECT_EQ(r.multiline, all);
    EXPECT_EQ(r.password, all);
    EXPECT_EQ(r.read_only, all);
    EXPECT_EQ(r.auto_size, all);
    EXPECT_EQ(r.no_select, all);
    EXPECT_EQ(r.border, all);
    EXPECT_EQ(r.was_static, all);
    EXPECT_EQ(r.html, all);
    EXPECT_EQ(r.use_outlines, all);
    EXPECT_EQ(r.font_id, all ? std::optional<std::uint16_t>(3) : std::nullopt);
    // The top bit of the second flag byte calls for the class name, which here can come with a
    // font id or without one.
    EXPECT_EQ(r.font_class.has_value(), (c.b & 0x80) != 0);
    if (r.font_class) {
      EXPECT_EQ(AsText(*r.font_class), "Font_");
    }
    // The height belongs to the font, whether named by id or by class, and is stored once even
    // when both are given. Only the case without flags lacks it.
    EXPECT_EQ(r.height, c.a != 0 || c.b != 0 ? std::optional<std::uint16_t>(240) : std::nullopt);
    EXPECT_EQ(r.colour, all ? std::optional(Colour{1, 2, 3, 4}) : std::nullopt);
    EXPECT_EQ(r.max_length, all ? std::optional<std::uint16_t>(99) : std::nullopt);
    ASSERT_EQ(r.layout.has_value(), all);
    if (all) {
      EXPECT_EQ(r.layout->align, TextAlign::kCenter);
      EXPECT_EQ(r.layout->left_margin, 10);
      EXPECT_EQ(r.layout->right_margin, 20);
      EXPECT_EQ(r.layout->indent, 30);
      EXPECT_EQ(r.layout->leading, -4);
    }
    EXPECT_EQ(AsText(r.variable_name), "_root.score");
    EXPECT_EQ(r.initial_text.has_value(), all);
    if (all) {
      EXPECT_EQ(AsText(*r.initial_text), "<b>hi</b>");
    }
    // No length is exempt: when the initial text is announced, a body that stops neatly after the
    // variable name is refused as well.
    test::ExpectEveryCutTruncated(37, body, [](const Tag& t) { ReadDefineEditText(t); });
  }
}

// ---------------------------------------------------------------------------
// Filters, buttons

// One filter of each type, as the format lays them out.
Bytes EachFilter() {
  // A filter list starts with its count, and each filter with its type, 0 to 7 in turn. Filters
  // carry no size, so one read a byte too long or short spoils all those after it. Blurs are 16.16
  // fixed point: 4 is stored as 4 << 16.
  BitWriter w;
  w.U8(8);
  // The last byte, 0xC1, is inner 0x80, knockout 0x40 and one pass in the low bits; composite
  // source, 0x20, is left clear.
  w.U8(0).Rgba(0, 0, 0, 128).U32(4 << 16).U32(5 << 16).U32(51472).U32(4 << 16).U16(0x0100).U8(0xC1);  // drop shadow
  // A blur keeps its passes in the upper five bits of the byte, hence 3 << 3 = 24 for three
  // passes.
  w.U8(1).U32(2 << 16).U32(3 << 16).U8(3 << 3);                                                         // blur
  w.U8(2).Rgba(255, 0, 0, 255).U32(6 << 16).U32(6 << 16).U16(0x0200).U8(0x21);                          // glow
  // 0x92 is inner 0x80, on top 0x10 and 2 passes. The bit for on top takes one from the passes,
  // which have four bits here.
  w.U8(3).Rgba(255, 255, 255, 255).Rgba(0, 0, 0, 255).U32(1).U32(2).U32(3).U32(4).U16(5).U8(0x92);      // bevel
  // A gradient stores all its colours first and then all its ratios, so the reader has to join the
  // two lists: the second stop is colour 2, 2, 2, 2 with ratio 255.
  w.U8(4).U8(2).Rgba(1, 1, 1, 1).Rgba(2, 2, 2, 2).U8(0).U8(255).U32(1).U32(2).U32(3).U32(4).U16(6).U8(0x11);
  // The size is not written out but follows from the two counts: 3 × 2 = 6 floats, which come
  // after the divisor and the bias.
  w.U8(5).U8(3).U8(2).U32(0x40000000).U32(0x3F800000);  // convolution: 3 × 2, divisor 2, bias 1
  for (int i = 0; i < 6; ++i) w.U32(0xBF800000);        // -1
  // The default colour, then a byte with both low bits set: clamp and preserve alpha.
  w.Rgba(9, 9, 9, 9).U8(0x03);
  w.U8(6);
  for (int i = 0; i < 20; ++i) w.U32(i == 0 ? 0x3F000000u : 0u);  // 0.5 first
  // The same layout as type 4, with a single stop and only the knockout bit set, 0x40, so its
  // passes are 0.
  w.U8(7).U8(1).Rgba(3, 3, 3, 3).U8(128).U32(0).U32(0).U32(0).U32(0).U16(0).U8(0x40);
  return w.Take();
}

// Used for the list inside a button and inside a PlaceObject3, so both must yield the same eight
// filters. A std::get for the wrong type throws and fails the test. The ASSERTs return from this
// function only; the caller goes on with its own checks.
void ExpectEachFilter(const std::vector<Filter>& filters) {
  ASSERT_EQ(filters.size(), 8u);
  const auto& shadow = std::get<DropShadowFilter>(filters[0]);
  EXPECT_EQ(shadow.colour, (Colour{0, 0, 0, 128}));
  EXPECT_EQ(shadow.blur_y, 5 << 16);
  EXPECT_EQ(shadow.angle, 51472);
  EXPECT_EQ(shadow.strength, 0x0100);
  EXPECT_TRUE(shadow.flags.inner);
  EXPECT_TRUE(shadow.flags.knockout);
  EXPECT_FALSE(shadow.flags.composite_source);
  // The passes are the low bits alone: a reader that did not mask the flags out would give more
  // than 1.
  EXPECT_EQ(shadow.flags.passes, 1);
  EXPECT_EQ(std::get<BlurFilter>(filters[1]).blur_x, 2 << 16);
  EXPECT_EQ(std::get<BlurFilter>(filters[1]).passes, 3);
  const auto& glow = std::get<GlowFilter>(filters[2]);
  EXPECT_EQ(glow.strength, 0x0200);
  EXPECT_TRUE(glow.flags.composite_source);
  EXPECT_EQ(glow.flags.passes, 1);
  const auto& bevel = std::get<BevelFilter>(filters[3]);
  EXPECT_EQ(bevel.highlight, (Colour{255, 255, 255, 255}));
  EXPECT_EQ(bevel.shadow, (Colour{0, 0, 0, 255}));
  EXPECT_EQ(bevel.distance, 4);
  EXPECT_TRUE(bevel.flags.inner);
  EXPECT_TRUE(bevel.flags.on_top);
  EXPECT_EQ(bevel.flags.passes, 2);
  const auto& glow2 = std::get<GradientFilter>(filters[4]);
  // Types 4 and 7 share one struct, and `bevel` is what tells a gradient glow from a gradient
  // bevel.
  EXPECT_FALSE(glow2.bevel);
  ASSERT_EQ(glow2.stops.size(), 2u);
  EXPECT_EQ(glow2.stops[1].colour, (Colour{2, 2, 2, 2}));
  EXPECT_EQ(glow2.stops[1].ratio, 255);
  EXPECT_EQ(glow2.strength, 6);
  EXPECT_TRUE(glow2.flags.on_top);
  EXPECT_EQ(glow2.flags.passes, 1);
  const auto& convolution = std::get<ConvolutionFilter>(filters[5]);
  EXPECT_EQ(convolution.columns, 3);
  EXPECT_EQ(convolution.rows, 2);
  EXPECT_EQ(convolution.divisor, 2.0f);
  EXPECT_EQ(convolution.bias, 1.0f);
  EXPECT_EQ(convolution.matrix, std::vector<float>(6, -1.0f));
  EXPECT_EQ(convolution.default_colour, (Colour{9, 9, 9, 9}));
  EXPECT_TRUE(convolution.clamp);
  EXPECT_TRUE(convolution.preserve_alpha);
  EXPECT_EQ(std::get<ColourMatrixFilter>(filters[6]).matrix[0], 0.5f);
  EXPECT_EQ(std::get<ColourMatrixFilter>(filters[6]).matrix[19], 0.0f);
  const auto& bevel2 = std::get<GradientFilter>(filters[7]);
  EXPECT_TRUE(bevel2.bevel);
  // at() throws on an empty list where an index would read past its end.
  EXPECT_EQ(bevel2.stops.at(0).ratio, 128);
  EXPECT_TRUE(bevel2.flags.knockout);
}

TEST(ButtonRecords, DefineButton) {
  // Two records (DefineButton's have no colour transform), the end flag,
  // then the actions.
  BitWriter w;
  // 0x0F sets all four states: hit test 0x08, down 0x04, over 0x02 and up 0x01. The second record
  // has over alone, so a state carried over from the first would be seen.
  w.U16(20);
  w.U8(0x0F).U16(3).U16(1);
  test::WriteMatrix(w, {.tx = 100, .ty = 100});
  w.U8(0x02).U16(4).U16(2);
  test::WriteMatrix(w, {});
  // The byte 0 where a record's states would be closes the list, and all that is left of the body
  // is actions.
  w.U8(0).Raw({0x07, 0x00});  // Stop, end of actions
  const Bytes body = w.Take();
  const DefineButtonRecord r = ReadDefineButton(TagOf(7, body));
  EXPECT_EQ(r.id, 20);
  EXPECT_EQ(r.version, 1);
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_TRUE(r.records[0].hit_test && r.records[0].down && r.records[0].over && r.records[0].up);
  EXPECT_EQ(r.records[0].character_id, 3);
  EXPECT_EQ(r.records[0].matrix.translate_x, 100);
  EXPECT_FALSE(r.records[0].colour_transform);
  EXPECT_TRUE(r.records[1].over);
  EXPECT_FALSE(r.records[1].up);
  EXPECT_EQ(r.records[1].depth, 2);
  // The closing 0 of the actions is kept as part of them.
  EXPECT_EQ(r.actions.size(), 2u);
  EXPECT_TRUE(r.cond_actions.empty());

  // Records that never reach their end flag.
  const Bytes endless(body.begin(), body.end() - 3);
  // Three bytes were cut off: the end flag and the two bytes of actions. The body now stops right
  // after a complete record, and that must not pass for the end of the list.
  EXPECT_EQ(test::ProblemOf([&] { ReadDefineButton(TagOf(7, endless)); })->code, ReadCode::kTagTruncated);
}

// The body is put together field by field and then spoiled in copies, so each failing case differs
// from a good button by one value.
TEST(ButtonRecords, DefineButton2) {
  BitWriter w;
  w.U16(21).U8(0x01);
  // The position of the action offset itself, byte 3 after the id and the flags. The offset is
  // counted from here, not from the start of the body.
  const std::size_t offset_at = w.size();
  w.U16(0);  // the action offset, set below
  // A record with a colour transform, filters and a blend mode; one with
  // its colour transform alone.
  w.U8(0x38).U16(5).U16(1);
  // The record's flags, 0x38, are blend mode 0x20, filters 0x10 and hit test 0x08. The colour
  // transform has no flag: in this version each record has one, between the matrix and the
  // filters.
  test::WriteMatrix(w, {.scale = std::pair{1 << 16, 1 << 16}});
  test::WriteCxform(w, {.add = std::array{10, 20, 30, 40}}, true);
  w.Raw(EachFilter()).U8(3);
  w.U8(0x01).U16(6).U16(2);
  test::WriteMatrix(w, {});
  test::WriteCxform(w, {}, true);
  w.U8(0);
  const std::size_t actions_at = w.size();
  // Two condition actions: a release, then a key press (key 13) with the
  // last one's 0 size.
  w.U16(4 + 3).U8(0x08).U8(0x00).Raw({0x06, 0x07, 0x00});
  // The key code sits in the upper seven bits and the transition to idle in the lowest: 13 << 1 |
  // 1 = 27. With a size of 0 the actions run to the end of the body, here 2 bytes.
  w.U16(0).U8(0x00).U8(static_cast<std::uint8_t>(13 << 1 | 1)).Raw({0x07, 0x00});
  Bytes body = w.Take();
  // Filled in only now, because the distance depends on how long the records turned out.
  StoreLe16(body.data() + offset_at, static_cast<std::uint16_t>(actions_at - offset_at));

  const DefineButtonRecord r = ReadDefineButton(TagOf(34, body));
  EXPECT_EQ(r.version, 2);
  EXPECT_TRUE(r.track_as_menu);
  EXPECT_EQ(r.action_offset, actions_at - offset_at);
  ASSERT_EQ(r.records.size(), 2u);
  const ButtonRecord& a = r.records[0];
  EXPECT_TRUE(a.hit_test);
  EXPECT_FALSE(a.up);
  EXPECT_EQ(a.character_id, 5);
  EXPECT_TRUE(a.matrix.has_scale);
  ASSERT_TRUE(a.colour_transform);
  EXPECT_EQ(a.colour_transform->add_a, 40);
  ASSERT_TRUE(a.filters);
  ExpectEachFilter(*a.filters);
  // The number is kept as stored, and BlendModeFrom gives its meaning; the record itself does not
  // translate it.
  EXPECT_EQ(a.blend_mode, 3);
  EXPECT_EQ(BlendModeFrom(*a.blend_mode), BlendMode::kMultiply);
  ASSERT_TRUE(r.records[1].colour_transform);
  EXPECT_FALSE(r.records[1].filters);
  EXPECT_FALSE(r.records[1].blend_mode);
  ASSERT_EQ(r.cond_actions.size(), 2u);
  EXPECT_TRUE(r.cond_actions[0].conditions.over_down_to_over_up);
  EXPECT_FALSE(r.cond_actions[0].conditions.over_down_to_idle);
  EXPECT_EQ(r.cond_actions[0].conditions.key_code, 0);
  // The size of 7 counts the 2 bytes of the size and the 2 of the conditions, which leaves 3 for
  // the actions.
  EXPECT_EQ(r.cond_actions[0].actions.size(), 3u);
  EXPECT_EQ(r.cond_actions[1].conditions.key_code, 13);
  EXPECT_TRUE(r.cond_actions[1].conditions.over_down_to_idle);
  EXPECT_EQ(r.cond_actions[1].actions.size(), 2u);

  // No actions when the offset is 0; a size too small for its own fields.
  Bytes no_actions = body;
  // The condition actions are still in the body; an offset of 0 alone makes the reader pass them
  // by.
  StoreLe16(no_actions.data() + offset_at, 0);
  EXPECT_TRUE(ReadDefineButton(TagOf(34, no_actions)).cond_actions.empty());
  Bytes tiny = body;
  // An entry needs at least 4 bytes for its size and conditions. A size of 2 would put the next
  // entry inside this one.
  StoreLe16(tiny.data() + actions_at, 2);
  const std::optional<Problem> p = test::ProblemOf([&] { ReadDefineButton(TagOf(34, tiny)); });
  ASSERT_TRUE(p);
  EXPECT_EQ(p->code, ReadCode::kTagTruncated);
  // The problem points at the start of the entry whose size is wrong, not at the place where
  // reading stopped.
  EXPECT_EQ(p->figures.offset, actions_at);

  // A filter of a type the format does not have.
  BitWriter u;
  // Record flags of 0x10 ask for filters and nothing else; the action offset of 0 keeps actions
  // out of the case.
  u.U16(21).U8(0).U16(0).U8(0x10).U16(5).U16(1);
  test::WriteMatrix(u, {});
  test::WriteCxform(u, {}, true);
  // One past the current end, since the filter count comes before the type byte.
  const std::size_t type_at = u.size() + 1;
  u.U8(1).U8(8).U8(0);
  const Bytes unknown_filter = u.Take();
  const std::optional<Problem> q = test::ProblemOf([&] { ReadDefineButton(TagOf(34, unknown_filter)); });
  ASSERT_TRUE(q);
  // Type 8 is one past the last known type. As filters carry no size there is no way to skip one,
  // so the reader has to stop, and it says unknown and not truncated because the bytes are there.
  EXPECT_EQ(q->code, ReadCode::kRecordUnknown);
  EXPECT_EQ(q->figures, (ProblemFigures{.offset = type_at, .kind = 8}));
}

TEST(ButtonRecords, CxformAndSound) {
  BitWriter w;
  w.U16(20);
  // The first transform only multiplies and the second only adds, so each also checks that the
  // half it leaves out takes up no room.
  test::WriteCxform(w, {.mult = std::array{128, 128, 128, 0}}, false);
  test::WriteCxform(w, {.add = std::array{-5, 0, 5, 0}}, false);
  const Bytes transforms = w.Take();
  const DefineButtonCxformRecord c = ReadDefineButtonCxform(TagOf(23, transforms));
  EXPECT_EQ(c.button_id, 20);
  // The body stores no count: the reader takes transforms until the bytes run out.
  ASSERT_EQ(c.transforms.size(), 2u);
  EXPECT_EQ(c.transforms[0].mult_g, 128);
  EXPECT_EQ(c.transforms[1].add_r, -5);

  // Sounds for two transitions, none for one, and the fourth left out as
  // some tools do. SOUNDINFO: flags, in point, out point, loops, envelope.
  const Bytes info = Concat({test::U8(0x2F), test::U32(10), test::U32(20), test::U16(3), test::U8(1), test::U32(0),
                             test::U16(32768), test::U16(0)});
  // The four transitions come in a fixed order. A sound id of 0 means none and has no sound info
  // behind it, so the next id, 8, follows at once.
  const Bytes body = Concat({test::U16(20), test::U16(7), info, test::U16(0), test::U16(8), test::U8(0x10)});
  const DefineButtonSoundRecord s = ReadDefineButtonSound(TagOf(17, body));
  EXPECT_EQ(s.button_id, 20);
  ASSERT_TRUE(s.over_up_to_idle);
  EXPECT_EQ(s.over_up_to_idle->sound_id, 7);
  const SoundInfo& i = s.over_up_to_idle->info;
  // 0x2F is stop 0x20, envelope 0x08, loops 0x04, out point 0x02 and in point 0x01.
  EXPECT_TRUE(i.sync_stop);
  EXPECT_FALSE(i.sync_no_multiple);
  EXPECT_EQ(i.in_point, 10u);
  EXPECT_EQ(i.out_point, 20u);
  EXPECT_EQ(i.loops, 3);
  ASSERT_TRUE(i.envelope);
  ASSERT_EQ(i.envelope->size(), 1u);
  EXPECT_EQ((*i.envelope)[0].left, 32768);
  EXPECT_FALSE(s.idle_to_over_up);
  ASSERT_TRUE(s.over_up_to_over_down);
  // The flag byte 0x10 stands alone: the sound info is that one byte long, with no points, loops
  // or envelope.
  EXPECT_TRUE(s.over_up_to_over_down->info.sync_no_multiple);
  EXPECT_FALSE(s.over_up_to_over_down->info.in_point);
  // The body ends before the fourth sound id, which is read as no sound.
  EXPECT_FALSE(s.over_down_to_over_up);
  // A sound info cut short is no missing sound.
  const Bytes cut(body.begin(), body.begin() + 8);
  // Eight bytes hold the button id, the sound id, the flags and three of the four bytes of the in
  // point. Ending between sounds is allowed, ending inside one is not.
  EXPECT_EQ(test::ProblemOf([&] { ReadDefineButtonSound(TagOf(17, cut)); })->code, ReadCode::kTagTruncated);
}

// ---------------------------------------------------------------------------
// The timeline's tags

TEST(TimelineRecords, PlaceObject) {
  // PlaceObject: the colour transform is there when the body holds one.
  BitWriter w;
  w.U16(3).U16(1);
  test::WriteMatrix(w, {.tx = 20});
  // A copy of what is written so far; the writer then goes on, so the two bodies differ by the
  // transform alone.
  const Bytes bare = w.bytes();
  test::WriteCxform(w, {.mult = std::array{0, 256, 256, 0}}, false);
  const Bytes coloured = w.Take();
  const PlaceObjectRecord a = ReadPlaceObject(TagOf(4, bare));
  EXPECT_EQ(a.version, 1);
  EXPECT_EQ(a.character_id, 3);
  EXPECT_EQ(a.depth, 1);
  EXPECT_EQ(a.matrix->translate_x, 20);
  EXPECT_FALSE(a.colour_transform);
  // No flag announces this transform: only the bytes left after the matrix do.
  EXPECT_EQ(ReadPlaceObject(TagOf(4, coloured)).colour_transform->mult_r, 0);

  // PlaceObject2 with every part, clip actions kept as bytes.
  BitWriter p2;
  // All eight flags are set, so every optional part follows in its fixed order: character, matrix,
  // colour transform, ratio, name, clip depth and clip actions. The depth has no flag and comes
  // first.
  p2.U8(0xFF).U16(7).U16(9);
  test::WriteMatrix(p2, {.rotate = std::pair{1, -1}});
  test::WriteCxform(p2, {.add = std::array{0, 0, 0, -255}}, true);
  p2.U16(32768).String("hero").U16(12).Raw({0, 0, 1, 0, 0, 0});
  const Bytes body2 = p2.Take();
  const PlaceObjectRecord b = ReadPlaceObject(TagOf(26, body2));
  EXPECT_EQ(b.version, 2);
  EXPECT_TRUE(b.move);
  EXPECT_EQ(b.depth, 7);
  EXPECT_EQ(b.character_id, 9);
  EXPECT_EQ(b.matrix->rotate_skew1, -1);
  EXPECT_EQ(b.colour_transform->add_a, -255);
  EXPECT_EQ(b.ratio, 32768);
  EXPECT_EQ(AsText(*b.name), "hero");
  EXPECT_EQ(b.clip_depth, 12);
  // Everything after the clip depth, unparsed.
  EXPECT_EQ(b.clip_actions->size(), 6u);
  EXPECT_FALSE(b.class_name);

  // PlaceObject2 that only moves.
  const Bytes moving = Concat({test::U8(0x01), test::U16(7)});
  // The parts left out stay empty, so that the timeline can tell "leave as it is" from a new
  // value.
  const PlaceObjectRecord m = ReadPlaceObject(TagOf(26, moving));
  EXPECT_TRUE(m.move);
  EXPECT_FALSE(m.character_id);
  EXPECT_FALSE(m.matrix);

  // PlaceObject3: a class name, filters, blend mode, bitmap caching,
  // visibility and a background colour.
  BitWriter p3;
  // The first flag byte, 0x06, is matrix and character; the second, 0x7F, calls for all that
  // version 3 adds. The class name comes between the depth and the character id.
  p3.U8(0x06).U8(0x7F).U16(2).String("Ball").U16(4);
  test::WriteMatrix(p3, {});
  p3.Raw(EachFilter()).U8(14).U8(1).U8(0).Rgba(10, 20, 30, 40);
  const Bytes body3 = p3.Take();
  const PlaceObjectRecord c = ReadPlaceObject(TagOf(70, body3));
  EXPECT_EQ(c.version, 3);
  EXPECT_FALSE(c.move);
  EXPECT_TRUE(c.has_image);
  EXPECT_EQ(AsText(*c.class_name), "Ball");
  EXPECT_EQ(c.character_id, 4);
  ASSERT_TRUE(c.filters);
  ExpectEachFilter(*c.filters);
  EXPECT_EQ(BlendModeFrom(*c.blend_mode), BlendMode::kHardLight);
  EXPECT_EQ(c.cache_as_bitmap, 1);
  // An invisible object is a 0 that was stored. An empty optional would not equal 0, so this also
  // checks that the field was found.
  EXPECT_EQ(c.visible, 0);
  EXPECT_EQ(c.background_colour, (Colour{10, 20, 30, 40}));
  EXPECT_FALSE(c.clip_actions);
  // The flags have promised every part, so a body that ends neatly between two of them is
  // truncated too.
  test::ExpectEveryCutTruncated(70, body3, [](const Tag& t) { ReadPlaceObject(t); });
}

TEST(TimelineRecords, RemoveLabelAndBackground) {
  // The bodies are named variables because TagOf refuses temporaries: the records may point into
  // them.
  const Bytes remove = Concat({test::U16(3), test::U16(1)});
  const Bytes remove2 = test::U16(9);
  const RemoveObjectRecord a = ReadRemoveObject(TagOf(5, remove));
  EXPECT_EQ(a.character_id, 3);
  EXPECT_EQ(a.depth, 1);
  const RemoveObjectRecord b = ReadRemoveObject(TagOf(28, remove2));
  // Code 28 holds a depth alone. Its 2 bytes must not be taken for a character id.
  EXPECT_FALSE(b.character_id);
  EXPECT_EQ(b.depth, 9);

  const Bytes label = Concat({test::Text("intro"), test::U8(0)});
  const Bytes anchor = Concat({label, test::U8(1)});
  const FrameLabelRecord plain = ReadFrameLabel(TagOf(43, label));
  EXPECT_EQ(AsText(plain.name), "intro");
  EXPECT_FALSE(plain.named_anchor);
  // The anchor byte may be missing, and its absence is read as false.
  EXPECT_TRUE(ReadFrameLabel(TagOf(43, anchor)).named_anchor);

  const Bytes orange{0xFF, 0x80, 0x00}, short_colour{0xFF, 0x80};
  // Three bytes are stored; the alpha of 255 is supplied by the reader.
  EXPECT_EQ(ReadSetBackgroundColour(TagOf(9, orange)), (Colour{255, 128, 0, 255}));
  EXPECT_EQ(test::ProblemOf([&] { ReadSetBackgroundColour(TagOf(9, short_colour)); })->code, ReadCode::kTagTruncated);
}

// DoAction as far as the timeline's simple actions go: a case per list.
TEST(FrameRecords, DoActionSimpleActions) {
  using Kind = TimelineAction::Kind;
  // Actions from 0x80 up carry a 2-byte length after their code, and those below are the code
  // alone. That is how the reader can step over an action it does not know.
  const auto goto_frame = [](std::uint16_t f) { return Concat({test::U8(0x81), test::U16(2), test::U16(f)}); };
  const auto goto_label = [](const std::string& l) {
    // The length counts the closing 0: "loop" gives 5.
    return Concat({test::U8(0x8C), test::U16(static_cast<std::uint16_t>(l.size() + 1)), test::Text(l), test::U8(0)});
  };
  const Bytes push = Concat({test::U8(0x96), test::U16(2), test::U8(0), test::U8(0)});
  struct Case {
    const char* what;
    Bytes body;
    std::vector<TimelineAction> actions;
  };
  // The list stops at the 0 action, at the end of the body or at the first action that is not
  // simple. That last one is recorded as kOther, so the timeline knows that something was left
  // unread.
  const std::vector<Case> cases = {
      {"stop", {0x07, 0x00}, {{Kind::kStop}}},
      {"play, next, previous", {0x06, 0x04, 0x05, 0x00}, {{Kind::kPlay}, {Kind::kNextFrame}, {Kind::kPreviousFrame}}},
      {"goto a frame, then play", Concat({goto_frame(9), test::U8(0x06), test::U8(0)}),
       {{Kind::kGotoFrame, 9}, {Kind::kPlay}}},
      {"goto a label", Concat({goto_label("loop"), test::U8(0)}), {{Kind::kGotoLabel, 0, "loop"}}},
      // A push (a stack, a script) ends what can be obeyed: the stop after it
      // may not be reached.
      {"a script after a stop", Concat({test::U8(0x07), push, test::U8(0x07), test::U8(0)}),
       {{Kind::kStop}, {Kind::kOther}}},
      {"no end action", {0x07}, {{Kind::kStop}}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadDoAction(TagOf(12, c.body)), c.actions) << c.what;
  // An action whose body runs past the tag is damage.
  const Bytes cut = Concat({test::U8(0x81), test::U16(2), test::U8(1)});
  // The action claims 2 bytes and only one is there. A body that ends between actions is accepted,
  // as in the case without an end action.
  EXPECT_EQ(test::ProblemOf([&] { ReadDoAction(TagOf(12, cut)); })->code, ReadCode::kTagTruncated);
}

TEST(FrameRecords, StartSoundAndScalingGrid) {
  BitWriter one;
  // 0x2C is stop 0x20, envelope 0x08 and loops 0x04. The in and out points are not flagged, so the
  // loop count follows the flags directly.
  one.U16(5).U8(0x2C).U16(3).U8(1).U32(441).U16(32768).U16(0);  // stop, loops, an envelope of one point
  const Bytes body1 = one.Take();
  const StartSoundRecord a = ReadStartSound(TagOf(15, body1));
  EXPECT_EQ(a.sound_id, 5);
  EXPECT_FALSE(a.class_name);
  EXPECT_TRUE(a.info.sync_stop);
  EXPECT_EQ(a.info.loops, 3);
  ASSERT_TRUE(a.info.envelope);
  EXPECT_EQ((*a.info.envelope)[0].position, 441u);
  test::ExpectEveryCutTruncated(15, body1, [](const Tag& t) { ReadStartSound(t); });

  BitWriter two;
  // Code 89 names its sound by a class, a string where code 15 has an id; the sound info behind it
  // has the same form.
  two.String("Bang").U8(0x03).U32(10).U32(20);
  const Bytes body2 = two.Take();
  const StartSoundRecord b = ReadStartSound(TagOf(89, body2));
  EXPECT_EQ(AsText(*b.class_name), "Bang");
  EXPECT_EQ(b.info.in_point, 10u);
  EXPECT_EQ(b.info.out_point, 20u);

  BitWriter grid;
  grid.U16(4);
  test::WriteRect(grid, 100, 900, 200, 800);
  const Bytes body3 = grid.Take();
  const ScalingGridRecord g = ReadDefineScalingGrid(TagOf(78, body3));
  EXPECT_EQ(g.character_id, 4);
  EXPECT_EQ(g.splitter, (TwipsRect{100, 900, 200, 800}));
}

// Every code has a reader or none, and the two lists agree.
TEST(VectorTags, EveryCodeReadOrLeftAlone) {
  // Counts the codes that have a reader, for the check after the loop.
  int read = 0;
  for (std::uint16_t code = 0; code < kTagCodeCount; ++code) {
    // An empty body tells the codes apart without a sample of each: a reader either misses its
    // first field and throws, or accepts nothing at all, as DoAction does. A code without a reader
    // gives no record.
    const Bytes empty;
    std::optional<bool> has_record;
    try {
      has_record = ReadVectorTag(TagOf(code, empty)).has_value();
    } catch (const ProblemError& e) {
      // Truncated is the one problem an empty body can have, and throwing it proves that a reader
      // was there.
      EXPECT_EQ(e.problem().code, ReadCode::kTagTruncated) << code;
      has_record = true;
    }
    EXPECT_EQ(*has_record, IsVectorTag(code)) << code;
    read += *has_record ? 1 : 0;
  }
  // The comparison above would still hold if a code were dropped from both lists, and the total
  // would not. A reader added or removed on purpose changes this number.
  EXPECT_EQ(read, 28);
}

}  // namespace
}  // namespace quarrimo
