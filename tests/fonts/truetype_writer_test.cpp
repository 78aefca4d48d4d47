// SPDX-License-Identifier: GPL-3.0-or-later
// TrueType files written from outlines built by hand, held against two
// independent readers: FreeType loads each, counts its glyphs, maps each
// code, gives each advance, kerning pair and name, and renders every glyph,
// which must cover what an even-odd fill of the outline we gave covers;
// fontTools parses every table without a warning and accepts the checksums
// and every value it can recompute (check_sfnt.py).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "font_readers.h"

#include <freetype/ftoutln.h>
#include "render/truetype_writer.h"
#include "temp_dir.h"

namespace quarrimo {
namespace {

using test::FreeTypeFont;

PathSegment L(std::int32_t x, std::int32_t y) { return {{x, y}, std::nullopt}; }
PathSegment Q(std::int32_t cx, std::int32_t cy, std::int32_t x, std::int32_t y) { return {{x, y}, Point{cx, cy}}; }

// A closed polygon through `points` (y up).
Contour Polygon(const std::vector<Point>& points) {
  Contour c{points.front(), {}};
  for (std::size_t i = 1; i < points.size(); ++i) c.segments.push_back(L(points[i].x, points[i].y));
  c.segments.push_back(L(points.front().x, points.front().y));
  return c;
}

Contour Square(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, bool clockwise) {
  if (clockwise) return Polygon({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
  return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// A round ring of eight quadratic curves whose on-curve points lie halfway
// between their controls, as TrueType can leave them implied.
Contour Ring(std::int32_t cx, std::int32_t cy, std::int32_t r, bool clockwise) {
  std::vector<Point> controls;
  for (int k = 0; k < 8; ++k) {
    const double angle = (clockwise ? -k : k) * 3.14159265358979 / 4;
    controls.push_back({cx + 2 * static_cast<std::int32_t>(std::lround(r * std::cos(angle) / 2)),
                        cy + 2 * static_cast<std::int32_t>(std::lround(r * std::sin(angle) / 2))});
  }
  const auto mid = [&](int k) {
    const Point a = controls[static_cast<std::size_t>(k % 8)], b = controls[static_cast<std::size_t>((k + 1) % 8)];
    return Point{(a.x + b.x) / 2, (a.y + b.y) / 2};
  };
  Contour c{mid(7), {}};
  for (int k = 0; k < 8; ++k) c.segments.push_back(Q(controls[static_cast<std::size_t>(k)].x,
                                                     controls[static_cast<std::size_t>(k)].y, mid(k).x, mid(k).y));
  return c;
}

GlyphOutline Glyph(std::vector<Contour> contours, std::uint32_t advance, std::optional<char32_t> code) {
  return {std::move(contours), advance, code};
}

// Regular, 1024 units per em: the cases of turning, closing and dropping.
FontOutline Shapes() {
  FontOutline font;
  font.name = "Test Shapes";
  font.ascent = 900;
  font.descent = 200;
  font.leading = 50;
  Contour open_triangle = Polygon({{100, 0}, {500, 800}, {900, 0}});
  open_triangle.segments.pop_back();
  // A curve whose control sits on its end, and a contour there and back.
  const Contour flat_curve{{100, 100}, {Q(300, 100, 300, 100), L(300, 300), L(100, 300), L(100, 100)}};
  const Contour there_and_back{{600, 600}, {L(800, 800), L(600, 600)}};
  font.glyphs = {
      // A hole drawn in the same direction as its outline.
      Glyph({Ring(500, 350, 400, false), Ring(500, 350, 240, false)}, 1000, U'O'),
      // An outer contour counter-clockwise, alone.
      Glyph({Square(100, 0, 400, 700, false)}, 500, U'I'),
      // An island in a hole in a square, all one direction.
      Glyph({Square(0, 0, 1000, 1000, true), Square(200, 200, 800, 800, true), Square(400, 400, 600, 600, true)}, 1000,
            U'N'),
      Glyph({open_triangle}, 1000, U'V'),
      Glyph({}, 300, U' '),
      Glyph({flat_curve, there_and_back}, 900, std::nullopt),
      // Its code is the first glyph's already.
      Glyph({Square(0, 0, 500, 500, true)}, 600, U'O'),
      // A triangular hole whose first corner touches the square around it.
      Glyph({Square(0, 0, 800, 800, false), Polygon({{400, 0}, {600, 400}, {200, 400}})}, 900, U'A'),
      // Two curves meeting at a point that is not halfway between their
      // controls, which must stay.
      Glyph({Contour{{100, 0}, {Q(300, 400, 500, 400), Q(800, 400, 900, 0), L(100, 0)}}}, 1000, U'D'),
      // Two squares side by side, opposite ways round.
      Glyph({Square(0, 0, 300, 300, true), Square(300, 0, 600, 300, false)}, 700, U'='),
  };
  font.kerning = {{0, 1, -50}, {3, 2, 30}};
  return font;
}

// Bold italic, 2048 units per em, a name beyond ASCII and a code beyond the
// Basic Multilingual Plane.
FontOutline Astral() {
  FontOutline font;
  font.name = "Ünïcode 字体 😀";
  font.bold = font.italic = true;
  font.units_per_em = 2048;
  font.ascent = 1800;
  font.descent = 400;
  font.glyphs = {Glyph({Ring(1000, 700, 800, true)}, 2000, U'\U0001F600'),
                 Glyph({Square(200, 0, 1200, 1400, false), Ring(700, 700, 300, false)}, 1400, U'é')};
  return font;
}

// More glyphs than a short loca reaches, on codes too scattered for format
// 4 to hold them all.
FontOutline Many() {
  FontOutline font;
  font.name = "Sans (Test) / 1";
  font.bold = true;
  font.ascent = 800;
  font.descent = 200;
  for (std::int32_t i = 0; i < 9000; ++i)
    font.glyphs.push_back(Glyph({Ring(500, 400, 200 + i % 300, i % 2 == 0)}, 1000, char32_t(0x1000 + 2 * i)));
  return font;
}

// Codes to the glyphs that should have them: the first glyph with a code.
std::map<char32_t, unsigned> CodesOf(const FontOutline& font) {
  std::map<char32_t, unsigned> codes;
  for (std::size_t i = 0; i < font.glyphs.size(); ++i)
    if (font.glyphs[i].code) codes.emplace(*font.glyphs[i].code, static_cast<unsigned>(i + 1));
  return codes;
}

// Every glyph of `every`th one rendered by FreeType against the even-odd
// fill of what we gave it.
void ExpectRenderingsMatch(FT_Face face, const FontOutline& font, std::size_t every) {
  const unsigned ppem = 96;
  const double scale = double(ppem) / font.units_per_em;
  for (std::size_t i = 0; i < font.glyphs.size(); i += every) {
    const test::Coverage ours = test::FreeTypeCoverage(face, static_cast<unsigned>(i + 1), ppem);
    const test::CoverageDifference d = test::Compare(ours, font.glyphs[i].contours, scale);
    EXPECT_LE(d.largest, test::kLargestDifference) << "glyph " << i + 1;
    EXPECT_LE(d.mean, test::kMeanDifference) << "glyph " << i + 1;
    EXPECT_EQ(ours.values.empty(), d.covered == 0) << "glyph " << i + 1;
  }
}

TEST(TrueTypeWriter, IndependentReadersAgree) {
  QUARRIMO_NEED_FONTTOOLS();
  struct Case {
    std::string what;
    FontOutline font;
    std::string style;          // FreeType's
    std::string postscript;     // a pattern
    std::string subtables;      // fontTools': platform, encoding, format, codes
    bool long_loca;
    std::size_t render_every;
  };
  const std::vector<Case> cases = {
      {"shapes", Shapes(), "Regular", "TestShapes",
       "subtable 0 3 format 4 codes 8\nsubtable 3 1 format 4 codes 8\n", false, 1},
      {"astral", Astral(), "Bold Italic", "ncode[0-9A-F]{8}-BoldItalic",
       "subtable 0 3 format 4 codes 1\nsubtable 0 4 format 12 codes 2\nsubtable 3 1 format 4 codes 1\n"
       "subtable 3 10 format 12 codes 2\n",
       false, 1},
      {"many", Many(), "Bold", "SansTest1-Bold",
       "subtable 0 3 format 4 codes 8188\nsubtable 0 4 format 12 codes 9000\nsubtable 3 1 format 4 codes 8188\n"
       "subtable 3 10 format 12 codes 9000\n",
       true, 997},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = WriteTrueType(c.font);
    EXPECT_TRUE(IsSfntFont(file));
    const std::filesystem::path path = dir.path() / (c.what + ".ttf");
    test::WriteFile(path, file);

    // fontTools.
    const test::CommandOutput report = test::FontToolsReport(path);
    EXPECT_EQ(report.status, 0) << report.output;
    const std::string& r = report.output;
    EXPECT_NE(r.find("glyphs " + std::to_string(c.font.glyphs.size() + 1) + "\n"), std::string::npos) << r;
    EXPECT_NE(r.find("unitsPerEm " + std::to_string(c.font.units_per_em) + "\n"), std::string::npos) << r;
    EXPECT_NE(r.find("family " + c.font.name + "\n"), std::string::npos) << r;
    EXPECT_NE(r.find("subfamily " + c.style + "\n"), std::string::npos) << r;
    EXPECT_NE(r.find(std::string("loca ") + (c.long_loca ? "long" : "short") + "\n"), std::string::npos) << r;
    std::smatch postscript;
    ASSERT_TRUE(std::regex_search(r, postscript, std::regex("postscript ([^\n]*)\n"))) << r;
    EXPECT_TRUE(std::regex_match(postscript[1].str(), std::regex(c.postscript))) << postscript[1];
    std::string subtables;
    const std::regex subtable("subtable [^\n]*\n");
    for (std::sregex_iterator it(r.begin(), r.end(), subtable), end; it != end; ++it)
      subtables += it->str();
    EXPECT_EQ(subtables, c.subtables);

    // FreeType.
    FreeTypeFont ft(file);
    ASSERT_EQ(ft.error(), 0);
    FT_Face face = ft.face();
    EXPECT_EQ(face->num_glyphs, static_cast<FT_Long>(c.font.glyphs.size() + 1));
    EXPECT_EQ(face->units_per_EM, c.font.units_per_em);
    EXPECT_STREQ(face->style_name, c.style.c_str());
    EXPECT_EQ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0, c.font.bold);
    EXPECT_EQ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0, c.font.italic);
    EXPECT_EQ(FT_Get_Postscript_Name(face), postscript[1].str());
    EXPECT_EQ(face->ascender, c.font.ascent);
    EXPECT_EQ(face->descender, -c.font.descent);
    EXPECT_EQ(face->height, c.font.ascent + c.font.descent + c.font.leading);
    ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
    for (const auto& [code, glyph] : CodesOf(c.font)) {
      EXPECT_EQ(FT_Get_Char_Index(face, code), glyph) << std::hex << std::uint32_t{code};
    }
    EXPECT_EQ(FT_Get_Char_Index(face, 'Z'), 0u);
    for (std::size_t i = 0; i < c.font.glyphs.size(); i += c.render_every) {
      ASSERT_EQ(FT_Load_Glyph(face, static_cast<FT_UInt>(i + 1), FT_LOAD_NO_SCALE), 0);
      EXPECT_EQ(face->glyph->metrics.horiAdvance, c.font.glyphs[i].advance) << "glyph " << i + 1;
    }
    for (const KerningPair& k : c.font.kerning) {
      FT_Vector kerning;
      ASSERT_EQ(FT_Get_Kerning(face, k.left + 1u, k.right + 1u, FT_KERNING_UNSCALED, &kerning), 0);
      EXPECT_EQ(kerning.x, k.adjustment);
    }
    ExpectRenderingsMatch(face, c.font, c.render_every);
  }
}

// What the format cannot hold: points beyond ±16383 are clamped (each step
// between points must fit 16 bits), glyphs past 65535 with the .notdef are
// left out with their codes.
TEST(TrueTypeWriter, KeepsToTheFormatsLimits) {
  QUARRIMO_NEED_FONTTOOLS();
  FontOutline far;
  far.name = "Far";
  far.glyphs = {Glyph({Polygon({{-40000, -100}, {0, 30000}, {40000, -100}})}, 1000, U'A')};
  const Bytes file = WriteTrueType(far);
  test::TempDir dir;
  test::WriteFile(dir.path() / "far.ttf", file);
  const test::CommandOutput report = test::FontToolsReport(dir.path() / "far.ttf");
  EXPECT_EQ(report.status, 0) << report.output;
  FreeTypeFont ft(file);
  ASSERT_EQ(ft.error(), 0);
  ASSERT_EQ(FT_Load_Glyph(ft.face(), 1, FT_LOAD_NO_SCALE), 0);
  FT_BBox box;
  FT_Outline_Get_CBox(&ft.face()->glyph->outline, &box);
  EXPECT_EQ(box.xMin, -16383);
  EXPECT_EQ(box.xMax, 16383);
  EXPECT_EQ(box.yMax, 16383);
  EXPECT_EQ(box.yMin, -100);

  FontOutline crowded;
  crowded.name = "Crowded";
  for (char32_t i = 0; i < 70000; ++i) crowded.glyphs.push_back(Glyph({}, 500, 0x10000 + i));
  FreeTypeFont many(WriteTrueType(crowded));
  ASSERT_EQ(many.error(), 0);
  EXPECT_EQ(many.face()->num_glyphs, 65535);
  EXPECT_EQ(FT_Get_Char_Index(many.face(), 0x10000 + 65533), 65534u);
  EXPECT_EQ(FT_Get_Char_Index(many.face(), 0x10000 + 65534), 0u);
}

// An sfnt header and its table directory: `tables` tables, all of them the
// bytes after the directory up to `table_end`.
Bytes SfntHead(std::uint32_t version, std::uint16_t tables, std::uint32_t table_end) {
  Bytes b;
  const auto u16 = [&](std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
  };
  const auto u32 = [&](std::uint32_t v) {
    u16(v >> 16);
    u16(v & 0xFFFF);
  };
  const std::uint32_t first = 12 + 16u * tables;
  u32(version);
  u16(tables);
  for (int i = 0; i < 3; ++i) u16(0);  // the search fields, which no reader needs
  for (std::uint16_t i = 0; i < tables; ++i) {
    u32(0x43464620);  // 'CFF '
    u32(0);
    u32(first);
    u32(table_end - first);
  }
  b.resize(std::max<std::size_t>(b.size(), first + 8));
  return b;
}

TEST(TrueTypeWriter, TellsSfntFonts) {
  const Bytes ours = WriteTrueType(Shapes());
  struct Case {
    std::string what;
    Bytes data;
    bool sfnt;
  };
  const std::vector<Case> cases = {
      {"our own", ours, true},
      {"CFF-flavoured OpenType", SfntHead(0x4F54544F, 1, 36), true},
      {"Apple's TrueType", SfntHead(0x74727565, 1, 36), true},
      {"a table past the end", SfntHead(0x4F54544F, 1, 37), false},
      {"a directory past the end", Bytes(ours.begin(), ours.begin() + 30), false},
      {"no tables", SfntHead(0x00010000, 0, 12), false},
      {"WOFF", SfntHead(0x774F4646, 1, 36), false},
      {"a cut header", Bytes(ours.begin(), ours.begin() + 11), false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSfntFont(c.data), c.sfnt) << c.what;
}

}  // namespace
}  // namespace quarrimo
