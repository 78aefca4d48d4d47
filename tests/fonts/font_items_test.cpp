// SPDX-License-Identifier: GPL-3.0-or-later
// Full mode's font items, made as saving makes them and read by FreeType:
// every TTF of the corpus loads with its glyphs and the .notdef, a
// DefineFont takes its codes from a DefineFontInfo that comes after it, and
// a DefineFont4's OpenType font is saved as it stands.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "corpus.h"
#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "font_readers.h"
#include "recording_front_end.h"
#include "render/truetype_writer.h"
#include "swf_builder.h"
#include "vector_fixtures.h"

namespace quarrimo {
namespace {

// Runs the extractor in its all-media mode and checks the font items it leaves in the catalogue by
// loading their bytes in FreeType. OpenAll opens a movie from a path or from memory and returns an
// Opened that owns the front end and the catalogue; Made then copies out one item's bytes. Items
// are reached by reference or pointer into that catalogue, so the Opened must outlive their use.
struct Opened {
  bool ok = false;
  test::RecordingFrontEnd ui;
  Catalogue catalogue;
};

// A non-null path wins and bytes is ignored; with a null path, bytes is dereferenced and must be
// given. The extractor takes references to members of the heap object, whose address stays the
// same when the pointer is returned.
std::unique_ptr<Opened> OpenAll(const std::filesystem::path* path, const Bytes* bytes = nullptr) {
  auto o = std::make_unique<Opened>();
  SwfExtractor extractor(o->catalogue, o->ui, Limits{}, ExtractMode::kAllMedia);
  o->ok = path != nullptr ? extractor.ExtractSwf(*path) : extractor.ExtractSwfFromBytes(*bytes);
  return o;
}

Bytes Made(const Item& item) {
  const ByteView bytes = item.bytes.Contiguous();
  return Bytes(bytes.begin(), bytes.end());
}

TEST(FontItems, EveryTrueTypeFileOfTheCorpusLoadsInFreeTypeWithItsGlyphs) {
  QUARRIMO_NEED(test::HaveCorpus(), "the shared corpus is missing");
  std::size_t fonts = 0;
  for (const std::filesystem::path& movie : test::CorpusMovies()) {
    const auto o = OpenAll(&movie);
    for (const Item& item : o->catalogue.ResourceItems()) {
      if (item.kind != ItemKind::kTtf) continue;
      SCOPED_TRACE(movie.filename().string() + ": " + item.line);
      const test::FreeTypeFont font(Made(item));
      ASSERT_EQ(font.error(), 0);
      ASSERT_TRUE(item.facts.glyphs.has_value());
      EXPECT_EQ(font.face()->num_glyphs, static_cast<FT_Long>(*item.facts.glyphs) + 1);  // and the .notdef
      // A font without a recorded name is still loaded and counted; only the name comparison is
      // skipped.
      if (item.facts.name) {
        EXPECT_EQ(std::string(font.face()->family_name), *item.facts.name);
      }
      ++fonts;
    }
  }
  // Without this floor the test would pass even if extraction yielded no TTF items at all.
  EXPECT_GE(fonts, 11u);
}

// The tags share font id 6 but a shape stands between them, so the font's codes and name are not
// yet known when tag 10 is read.
TEST(FontItems, ADefineFontTakesItsCodesFromTheInfoAfterIt) {
  const Bytes movie = test::SwfBuilder()
                          .Tag(10, test::Font1Body(6, 3))
                          .Tag(2, test::RectangleShape(3, 20, 20, {}))
                          .Tag(13, test::FontInfoBody(6, "Old Font", 3))
                          .End()
                          .Fws();
  const auto o = OpenAll(nullptr, &movie);
  const Item* ttf = nullptr;
  for (const Item& item : o->catalogue.ResourceItems())
    if (item.line == "6.TTF") ttf = &item;
  ASSERT_NE(ttf, nullptr);
  const test::FreeTypeFont font(Made(*ttf));
  ASSERT_EQ(font.error(), 0);
  EXPECT_EQ(std::string(font.face()->family_name), "Old Font");
  // Glyph 0 is the .notdef, so the three glyphs sit at 1 to 3 for 'A' to 'C'. FreeType returns 0
  // for a code with no mapping, as 'D' must.
  EXPECT_EQ(FT_Get_Char_Index(font.face(), 'A'), 1u);
  EXPECT_EQ(FT_Get_Char_Index(font.face(), 'C'), 3u);
  EXPECT_EQ(FT_Get_Char_Index(font.face(), 'D'), 0u);
}

TEST(FontItems, ADefineFont4sOpenTypeFontIsSavedAsItStands) {
  FontOutline outline;
  // The font inside is named differently from the tag's "Four", so the checks below show that the
  // item's name comes from the tag while the font's bytes stay unchanged.
  outline.name = "Inside";
  outline.glyphs.push_back({{}, 512, U'x'});
  const Bytes sfnt = WriteTrueType(outline);
  const Bytes movie =
      test::SwfBuilder().Tag(91, test::Concat({test::U16(4), test::U8(0x04), test::Text("Four"), test::U8(0), sfnt}))
          .End()
          .Fws();
  const auto o = OpenAll(nullptr, &movie);
  // Checked before Entry(0) is dereferenced, so a movie that yields no item ends the test here.
  ASSERT_EQ(o->ui.lines, std::vector<std::string>{"4.OTF"});
  const Item& item = *o->catalogue.Entry(0);
  EXPECT_EQ(item.kind, ItemKind::kOtf);
  EXPECT_EQ(item.facts.name, "Four");
  EXPECT_EQ(Made(item), sfnt);
  const test::FreeTypeFont font(Made(item));
  EXPECT_EQ(font.error(), 0);
}

}  // namespace
}  // namespace quarrimo
