// SPDX-License-Identifier: GPL-3.0-or-later
// A movie's fonts as TrueType files: DefineFont2, DefineFont3 and DefineFont
// with its DefineFontInfo built field by field, and every font of the test
// corpus, each made into a file that FreeType loads with the font's glyphs,
// units, name and codes, whose glyphs FreeType renders as an even-odd fill
// of the glyph's own records covers them (walked here from the records, not
// through the path builder), and that fontTools reads without a fault.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bit_writer.h"
#include "corpus.h"
#include "font_readers.h"
#include "platform/movie_bytes.h"
#include "render/font_outline.h"
#include "render/truetype_writer.h"
#include "swf/font_records.h"
#include "swf/movie.h"
#include "swf/records.h"
#include "swf/vector_tags.h"
#include "swf_builder.h"
#include "temp_dir.h"

namespace quarrimo {
namespace {

using test::BitWriter;
using test::Bytes;
using test::Concat;
using test::ShapeRecordWriter;

// The glyph's edges straight from its records, upright and in the font's
// units: what a player fills even-odd.
std::vector<Contour> EdgesOfRecords(const Shape& glyph, double divisor) {
  std::vector<Contour> pieces;
  const auto at = [&](std::int64_t x, std::int64_t y) {
    return Point{static_cast<std::int32_t>(std::lround(double(x) / divisor)),
                 static_cast<std::int32_t>(std::lround(double(-y) / divisor))};
  };
  std::int64_t x = 0, y = 0;
  bool fresh = true;
  for (const ShapeRecord& record : glyph.records) {
    if (const auto* c = std::get_if<StyleChange>(&record); c && c->move_to) {
      x = c->move_to->x, y = c->move_to->y;
      fresh = true;
      continue;
    }
    if (fresh && !std::holds_alternative<StyleChange>(record) && !std::holds_alternative<EndOfShape>(record)) {
      pieces.push_back({at(x, y), {}});
      fresh = false;
    }
    if (const auto* s = std::get_if<StraightEdge>(&record)) {
      x += s->delta.x, y += s->delta.y;
      pieces.back().segments.push_back({at(x, y), std::nullopt});
    } else if (const auto* q = std::get_if<CurvedEdge>(&record)) {
      const Point control = at(x + q->control.x, y + q->control.y);
      x += q->control.x + q->anchor.x, y += q->control.y + q->anchor.y;
      pieces.back().segments.push_back({at(x, y), control});
    }
  }
  return pieces;
}

// FreeType's rendering of each glyph against the even-odd fill of its
// records.
void ExpectGlyphsDrawn(FT_Face face, const std::vector<Shape>& glyphs, double divisor, unsigned ppem) {
  const double scale = double(ppem) / face->units_per_EM;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const test::Coverage ours = test::FreeTypeCoverage(face, static_cast<unsigned>(i + 1), ppem);
    const test::CoverageDifference d = test::Compare(ours, EdgesOfRecords(glyphs[i], divisor), scale, false);
    EXPECT_LE(d.largest, test::kLargestDifference) << "glyph " << i + 1;
    EXPECT_LE(d.mean, test::kMeanDifference) << "glyph " << i + 1;
  }
}

// The first glyph of each code.
std::map<std::uint16_t, unsigned> GlyphsOfCodes(const std::vector<std::uint16_t>& codes) {
  std::map<std::uint16_t, unsigned> glyphs;
  for (std::size_t i = 0; i < codes.size(); ++i) glyphs.emplace(codes[i], static_cast<unsigned>(i + 1));
  return glyphs;
}

// FreeType and fontTools on one font's file.
void ExpectReadersAgree(const FontOutline& outline, const std::vector<Shape>& glyphs,
                        const std::vector<std::uint16_t>& codes, double divisor, const std::string& family,
                        const std::filesystem::path& file) {
  const Bytes bytes = WriteTrueType(outline);
  test::WriteFile(file, bytes);
  const test::CommandOutput report = test::FontToolsReport(file);
  EXPECT_EQ(report.status, 0) << report.output;
  EXPECT_NE(report.output.find("family " + family + "\n"), std::string::npos) << report.output;

  test::FreeTypeFont ft(bytes);
  ASSERT_EQ(ft.error(), 0);
  FT_Face face = ft.face();
  EXPECT_EQ(face->num_glyphs, static_cast<FT_Long>(glyphs.size() + 1));
  EXPECT_EQ(face->units_per_EM, outline.units_per_em);
  ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
  for (const auto& [code, glyph] : GlyphsOfCodes(codes)) EXPECT_EQ(FT_Get_Char_Index(face, code), glyph) << code;
  ExpectGlyphsDrawn(face, glyphs, divisor, 128);
}

// ---------------------------------------------------------------------------
// Fonts built field by field

Bytes Joined(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& p : parts) test::Append(all, p);
  return all;
}

// A glyph's SHAPE: one fill bit, no line bits, then what `draw` writes.
Bytes GlyphShape(const std::function<void(ShapeRecordWriter&)>& draw) {
  BitWriter w;
  w.Ub(1, 4).Ub(0, 4);
  ShapeRecordWriter records(w, 1, 0);
  draw(records);
  records.End();
  return w.Take();
}

// Three glyphs on the EM square (1024 units, or 20 times finer): an "O"
// of four curves round a square hole drawn the same way round, both with
// the fill on their left; an "I" with it on its right; a space with no
// outline.
std::vector<Bytes> Glyphs(std::int32_t unit) {
  const auto u = [unit](std::int32_t v) { return v * unit; };
  return {GlyphShape([&](ShapeRecordWriter& r) {
            r.StyleChange({.move_to = std::pair{u(500), u(-750)}, .fill0 = 1})
                .Curve(u(400), 0, 0, u(400))
                .Curve(0, u(400), u(-400), 0)
                .Curve(u(-400), 0, 0, u(-400))
                .Curve(0, u(-400), u(400), 0)
                .MoveTo(u(300), u(-500))
                .Line(u(400), 0)
                .Line(0, u(300))
                .Line(u(-400), 0)
                .Line(0, u(-300));
          }),
          GlyphShape([&](ShapeRecordWriter& r) {
            r.StyleChange({.move_to = std::pair{u(200), u(-700)}, .fill1 = 1})
                .Line(0, u(700))
                .Line(u(200), 0)
                .Line(0, u(-700))
                .Line(u(-200), 0);
          }),
          GlyphShape([](ShapeRecordWriter&) {})};
}

// A DefineFont2 (unit 1) or DefineFont3 (unit 20) body with those glyphs
// on 'O', 'I' and ' ', wide offsets and codes, and a layout with kerning.
Bytes Font2Body(std::int32_t unit, std::uint8_t style_flags, const Bytes& name) {
  const std::vector<Bytes> glyphs = Glyphs(unit);
  const std::uint32_t first = 4 * (static_cast<std::uint32_t>(glyphs.size()) + 1);
  Bytes offsets;
  std::uint32_t at = first;
  for (const Bytes& g : glyphs) {
    test::Append(offsets, test::U32(at));
    at += static_cast<std::uint32_t>(g.size());
  }
  test::Append(offsets, test::U32(at));  // the code table's
  const auto u16 = [unit](std::int32_t v) { return test::U16(static_cast<std::uint16_t>(v * unit)); };
  BitWriter bounds;
  for (int i = 0; i < 3; ++i) test::WriteRect(bounds, 0, 0, 0, 0);
  return Concat({test::U16(5), test::U8(static_cast<std::uint8_t>(0x80 | 0x08 | 0x04 | style_flags)), test::U8(1),
                 test::U8(static_cast<std::uint8_t>(name.size())), name, test::U16(3), offsets, Joined(glyphs),
                 test::U16('O'), test::U16('I'), test::U16(' '), u16(900), u16(250), u16(60), u16(1000), u16(600),
                 u16(250), bounds.Take(), test::U16(1), test::U16('O'), test::U16('I'), u16(-30)});
}

TEST(FontOutline, DefineFont2And3) {
  QUARRIMO_NEED_FONTTOOLS();
  struct Case {
    std::string what;
    std::uint16_t tag;
    std::int32_t unit;     // of the glyphs' records
    std::uint16_t em;      // of the file
    std::uint8_t flags;    // italic 0x02, bold 0x01
    std::string name;      // as the movie holds it
    std::string family;    // as the file names it
  };
  const std::vector<Case> cases = {
      {"DefineFont2", 48, 1, 1024, 0x01, std::string("Test Sans\0", 10), "Test Sans"},
      {"DefineFont3", 75, 20, 4096, 0x02, "Caf\xe9", "Café"},  // a name of a movie before SWF 6: Latin-1
      {"a font without a name", 48, 1, 1024, 0x00, "", "Font 5"},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes body = Font2Body(c.unit, c.flags, test::Text(c.name));
    const DefineFont2Record record = ReadDefineFont2(Tag{c.tag, 0, ByteView(body)});
    const FontOutline outline = FontOutlineOf(record);
    EXPECT_EQ(outline.name, c.family);
    EXPECT_EQ(outline.bold, (c.flags & 0x01) != 0);
    EXPECT_EQ(outline.italic, (c.flags & 0x02) != 0);
    const double divisor = 1024.0 * c.unit / c.em;  // the records' units to the file's
    ExpectReadersAgree(outline, record.glyphs, record.codes, divisor, c.family, dir.path() / (c.what + ".ttf"));

    const Bytes file = WriteTrueType(outline);
    test::FreeTypeFont ft(file);
    ASSERT_EQ(ft.error(), 0);
    FT_Face face = ft.face();
    EXPECT_EQ(face->units_per_EM, c.em);
    const double per_unit = c.em / 1024.0;  // the file's units to the layout's of DefineFont2
    EXPECT_EQ(face->ascender, std::lround(900 * per_unit));
    EXPECT_EQ(face->descender, -std::lround(250 * per_unit));
    EXPECT_EQ(face->height, std::lround((900 + 250 + 60) * per_unit));
    const std::vector<double> advances = {1000, 600, 250};
    for (unsigned i = 0; i < advances.size(); ++i) {
      ASSERT_EQ(FT_Load_Glyph(face, i + 1, FT_LOAD_NO_SCALE), 0);
      EXPECT_EQ(face->glyph->metrics.horiAdvance, std::lround(advances[i] * per_unit)) << "glyph " << i + 1;
    }
    FT_Vector kerning;
    ASSERT_EQ(FT_Get_Kerning(face, 1, 2, FT_KERNING_UNSCALED, &kerning), 0);
    EXPECT_EQ(kerning.x, std::lround(-30 * per_unit));
    EXPECT_EQ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0, (c.flags & 0x02) != 0);
  }
}

TEST(FontOutline, DefineFontWithItsInfo) {
  QUARRIMO_NEED_FONTTOOLS();
  const std::vector<Bytes> glyphs = Glyphs(1);
  Bytes offsets;
  std::uint16_t at = static_cast<std::uint16_t>(2 * glyphs.size());
  for (const Bytes& g : glyphs) {
    test::Append(offsets, test::U16(at));
    at = static_cast<std::uint16_t>(at + g.size());
  }
  const Bytes font_body = Concat({test::U16(9), offsets, Joined(glyphs)});
  const DefineFontRecord font = ReadDefineFont(Tag{10, 0, ByteView(font_body)});
  // DefineFontInfo: italic and bold, wide codes.
  const Bytes info_body = Concat({test::U16(9), test::U8(4), test::Text("Mono"), test::U8(0x07), test::U16(0x41),
                                  test::U16(0x3042), test::U16(0x20)});
  const DefineFontInfoRecord info = ReadDefineFontInfo(Tag{13, 0, ByteView(info_body)});

  const FontOutline outline = FontOutlineOf(font, &info);
  EXPECT_EQ(outline.name, "Mono");
  EXPECT_TRUE(outline.bold);
  EXPECT_TRUE(outline.italic);
  EXPECT_EQ(outline.units_per_em, 1024);
  test::TempDir dir;
  ExpectReadersAgree(outline, font.glyphs, info.codes, 1, "Mono", dir.path() / "font1.ttf");
  // Without a layout the advance is the outline's right edge and its left
  // bearing again; a glyph without an outline gets a quarter em.
  ASSERT_EQ(outline.glyphs.size(), 3u);
  EXPECT_EQ(outline.glyphs[0].advance, 900u + 100u);
  EXPECT_EQ(outline.glyphs[1].advance, 400u + 200u);
  EXPECT_EQ(outline.glyphs[2].advance, 256u);
  EXPECT_EQ(outline.ascent, 750);   // the glyphs' extent
  EXPECT_EQ(outline.descent, 50);

  // Without its info: no codes, and the id for a name.
  const FontOutline bare = FontOutlineOf(font, nullptr);
  EXPECT_EQ(bare.name, "Font 9");
  for (const GlyphOutline& g : bare.glyphs) EXPECT_FALSE(g.code);
}

// ---------------------------------------------------------------------------
// The corpus

struct CorpusFont {
  std::string where;
  FontOutline outline;
  std::vector<Shape> glyphs;
  std::vector<std::uint16_t> codes;
  double divisor = 1;
  std::string family;
};

// Every DefineFont (with its info), DefineFont2 and DefineFont3 of the
// movie, sprites' included, and the DefineFont4 data found.
void CollectFonts(ByteView stream, std::uint64_t first, const std::string& movie, std::vector<CorpusFont>& fonts,
                  std::vector<Bytes>& font4_data, int depth = 0) {
  std::map<std::uint16_t, DefineFontRecord> font1s;
  TagIterator tags(stream, first);
  for (TagStep step = tags.Next(); step.kind == TagStep::Kind::kTag; step = tags.Next()) {
    const Tag& tag = step.tag;
    if (tag.code == Code(TagCode::kDefineSprite) && depth < 4) {
      CollectFonts(ReadSprite(tag).tags, 0, movie, fonts, font4_data, depth + 1);
      continue;
    }
    if (!IsVectorTag(tag.code)) continue;
    const std::optional<VectorTagRecord> record = ReadVectorTag(tag);
    const std::string where = movie + ", tag at " + std::to_string(tag.offset);
    if (const auto* f = std::get_if<DefineFont2Record>(&*record)) {
      const FontOutline outline = FontOutlineOf(*f);
      const double em = f->version >= 3 ? 20 * 1024 : 1024;
      fonts.push_back({where, outline, f->glyphs, f->codes, em / outline.units_per_em, outline.name});
    } else if (const auto* f1 = std::get_if<DefineFontRecord>(&*record)) {
      font1s.emplace(f1->id, *f1);
    } else if (const auto* info = std::get_if<DefineFontInfoRecord>(&*record)) {
      const DefineFontRecord& font = font1s.at(info->font_id);
      const FontOutline outline = FontOutlineOf(font, info);
      fonts.push_back({where, outline, font.glyphs, info->codes, 1024.0 / outline.units_per_em, outline.name});
    } else if (const auto* f4 = std::get_if<DefineFont4Record>(&*record); f4 && f4->has_font_data) {
      font4_data.emplace_back(f4->data.begin(), f4->data.end());
    }
  }
}

TEST(FontOutline, EveryCorpusFontMakesAFileThatReadersTake) {
  QUARRIMO_REQUIRE_CORPUS();
  QUARRIMO_NEED_FONTTOOLS();
  std::vector<CorpusFont> fonts;
  std::vector<Bytes> font4_data;
  for (const std::filesystem::path& path : test::CorpusMovies()) {
    std::ifstream in(path, std::ios::binary);
    MovieBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    OpenOptions options;
    options.first_version = 1;
    const OpenedMovie movie = OpenMovie(std::move(bytes), options);
    if (movie.refusal) continue;
    CollectFonts(ByteView(movie.data->data(), movie.data->size()), movie.first_tag, path.filename().string(), fonts,
                 font4_data);
  }
  // The corpus's fonts: DefineFont with DefineFontInfo2, DefineFont2 with
  // and without layout, DefineFont3.
  EXPECT_GE(fonts.size(), 11u);
  test::TempDir dir;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    const CorpusFont& f = fonts[i];
    SCOPED_TRACE(f.where);
    ExpectReadersAgree(f.outline, f.glyphs, f.codes, f.divisor, f.family, dir.path() / (std::to_string(i) + ".ttf"));
  }
  for (const Bytes& data : font4_data) EXPECT_TRUE(IsSfntFont(data));
}

}  // namespace
}  // namespace quarrimo
