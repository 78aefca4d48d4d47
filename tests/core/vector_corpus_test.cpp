// SPDX-License-Identifier: GPL-3.0-or-later
// Every vector and timeline tag of the real movies, sprites' included, is
// read without a problem, and what it says holds together: each shape's
// records end with its end record and index styles that exist, its edges
// stay inside its bounds, a morph's two shapes have as many edges, fonts
// have one offset, outline and code per glyph, texts name fonts and glyphs
// that exist, buttons and placements characters defined before them. The
// counts of tags, style changes and edges per movie are those an
// independent reading of the same files found (a short script written from
// the format's documents, run once).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <variant>

#include "corpus.h"
#include "platform/movie_bytes.h"
#include "swf/movie.h"
#include "swf/records.h"
#include "swf/vector_tags.h"

namespace quarrimo {
namespace {

// The table in the test fills this struct by position, so the order of the fields is the order of
// the numbers in each row; a field added in the middle would shift every number after it. Since
// the comparison is defaulted, a new field takes part in it without further code.
struct Counts {
  int shapes = 0, morphs = 0, fonts = 0, texts = 0, edit_texts = 0, buttons = 0, places = 0;
  int style_changes = 0, straight_edges = 0, curved_edges = 0;  // of the DefineShapes
  bool operator==(const Counts&) const = default;
};

// GoogleTest prints a failed comparison through this operator, which it finds because it stands in
// the same namespace as Counts. Without it a mismatch would show as raw bytes.
std::ostream& operator<<(std::ostream& out, const Counts& c) {
  return out << c.shapes << " shapes, " << c.morphs << " morphs, " << c.fonts << " fonts, " << c.texts << " texts, "
             << c.edit_texts << " edit texts, " << c.buttons << " buttons, " << c.places << " places; "
             << c.style_changes << " style changes, " << c.straight_edges << " straight and " << c.curved_edges
             << " curved edges";
}

// What one movie's walk finds, and what it must hold to.
class Census {
 public:
  explicit Census(std::string movie) : movie_(std::move(movie)) {}

  // Goes through the tags in file order, and the checks depend on that: characters_ and
  // glyph_counts_ hold just what was defined before the current tag, so a reference to a later
  // definition fails. first is where the tags start in the stream, 0 for a sprite's own tags.
  void Walk(ByteView stream, std::uint64_t first, int depth = 0) {
    TagIterator tags(stream, first);
    for (TagStep step = tags.Next(); step.kind == TagStep::Kind::kTag; step = tags.Next()) {
      const Tag& tag = step.tag;
      // The limit bounds the recursion on nested sprites: those met at depths 0 to 3 are opened,
      // and one at depth 4 goes on to the code below like other tags.
      if (tag.code == Code(TagCode::kDefineSprite) && depth < 4) {
        const SpriteRecord sprite = ReadSprite(tag);
        // A sprite's tags add to the same sets and counts as the main timeline, since a movie has
        // one space of character ids. The sprite's own id goes in first, so later placements find
        // it.
        characters_.insert(sprite.id);
        Walk(sprite.tags, 0, depth + 1);
        continue;
      }
      if (!IsVectorTag(tag.code)) {
        // Images, sounds, video and binary data are not checked here, but buttons and placements
        // may name them, so their ids are kept. The second condition leaves out tags that carry
        // the id of a character without defining it.
        if (const auto id = CharacterIdOf(tag); id && DefinesCharacter(tag.code)) characters_.insert(*id);
        continue;
      }
      // Adds the movie, tag code and offset to each failure raised below, including those from the
      // helpers, whose own messages mostly do not say where they are.
      SCOPED_TRACE(::testing::Message() << movie_ << ", tag " << tag.code << " at " << tag.offset);
      // A tag that cannot be read becomes one failure with its offset, and the walk goes on with
      // the next tag, so a single run shows all such tags of a movie.
      try {
        Check(tag, *ReadVectorTag(tag));
      } catch (const ProblemError& e) {
        ADD_FAILURE() << e.what() << " at " << e.problem().figures.offset;
      }
    }
  }

  const Counts& counts() const { return counts_; }
  // Holds the bounds of DefineShapes only; morph shapes put nothing here.
  const std::map<std::uint16_t, TwipsRect>& bounds() const { return bounds_; }

 private:
  // Lists only the definitions that are not vector tags. Shapes, morphs, fonts, texts and buttons
  // add their ids in their own checks, sprites in Walk.
  static bool DefinesCharacter(std::uint16_t code) {
    for (const TagCode c : {TagCode::kDefineBits, TagCode::kDefineBitsJpeg2, TagCode::kDefineBitsJpeg3,
                            TagCode::kDefineBitsJpeg4, TagCode::kDefineBitsLossless, TagCode::kDefineBitsLossless2,
                            TagCode::kDefineSound, TagCode::kDefineVideoStream, TagCode::kDefineBinaryData})
      if (code == Code(c)) return true;
    return false;
  }

  // Each of the tag's own bytes was needed: cut by one, it is truncated.
  static void ExpectWholeBodyRead(const Tag& tag) {
    if (tag.body.empty()) return;
    // The same code and offset with the last byte cut off, so the reader takes the same path as
    // for the whole tag and differs only in where the data ends.
    const Tag cut{tag.code, tag.offset, tag.body.first(tag.body.size() - 1)};
    try {
      ReadVectorTag(cut);
      ADD_FAILURE() << "the last byte of the body was not needed";
    } catch (const ProblemError& e) {
      // Another code would mean the reader stopped for some other reason than the missing byte.
      // The error is caught here because the throw is the expected outcome; in Walk it would count
      // as a failure.
      EXPECT_EQ(e.problem().code, ReadCode::kTagTruncated);
    }
  }

  // Styles a shape's records index when they are not its own: a glyph has
  // the one fill of its text, a morph's edges the morph's styles.
  struct OtherStyles {
    std::size_t fills = 0, lines = 0;
  };
  // One fill and no line, so a glyph's records may use fill index 0 or 1 and line index 0 only.
  static constexpr OtherStyles kGlyph{1, 0};

  // The indices of the styles in force stay within them; one end record,
  // last; edges counted.
  static int CheckRecords(const Shape& shape, std::optional<OtherStyles> other = std::nullopt) {
    // Returns before the end record is asked for, as an empty list has none. CheckMorph makes up
    // for this with its own check on the number of records.
    if (shape.records.empty()) return 0;  // a glyph without an outline
    std::size_t styles = 0;
    int edges = 0, ends = 0;
    for (const ShapeRecord& record : shape.records) {
      if (const auto* c = std::get_if<StyleChange>(&record)) {
        // Has to come before the limits are taken, because the indices in a record that brings new
        // styles already refer to those. If the first group has 1 fill and the record switches to
        // one with 3, fill index 3 is right.
        if (c->new_styles) styles = *c->new_styles;
        const std::size_t fills = other ? other->fills : shape.styles.at(styles).fills.size();
        const std::size_t lines = other ? other->lines : shape.styles.at(styles).lines.size();
        // Style indices count from 1 and 0 means no style, so an index equal to the number of
        // styles is still valid. An index the record does not set passes as 0.
        EXPECT_LE(c->fill_style0.value_or(0), fills);
        EXPECT_LE(c->fill_style1.value_or(0), fills);
        EXPECT_LE(c->line_style.value_or(0), lines);
      } else if (std::holds_alternative<EndOfShape>(record)) {
        ++ends;
      } else {
        ++edges;
      }
    }
    // Together with the next check this puts the single end record at the end: one in the middle
    // would either make two or leave the last record something else.
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(std::holds_alternative<EndOfShape>(shape.records.back()));
    return edges;
  }

  // Where the edges run: every point an edge starts or ends at.
  static std::optional<TwipsRect> EdgeExtent(const Shape& shape) {
    // Stays empty for a shape without edges, which lets the caller skip the comparison instead of
    // testing a rectangle at the origin.
    std::optional<TwipsRect> extent;
    std::int32_t x = 0, y = 0;
    // Widens the extent by the current pen position. The first point sets all four sides; starting
    // from zeros would pull the origin into shapes that lie away from it.
    const auto at = [&] {
      if (!extent) extent = TwipsRect{x, x, y, y};
      extent->x_min = std::min(extent->x_min, x);
      extent->x_max = std::max(extent->x_max, x);
      extent->y_min = std::min(extent->y_min, y);
      extent->y_max = std::max(extent->y_max, y);
    };
    for (const ShapeRecord& record : shape.records) {
      // A move sets the position outright, while edges add to it. The target is not marked here,
      // since a move after which nothing is drawn takes no room.
      if (const auto* c = std::get_if<StyleChange>(&record); c && c->move_to) {
        x = c->move_to->x;
        y = c->move_to->y;
      } else if (const auto* s = std::get_if<StraightEdge>(&record)) {
        // The start is marked as well as the end because a move may have come before. After a move
        // to (100, 50), an edge of (20, 0) marks x 100 and then 120.
        at();
        x += s->delta.x;
        y += s->delta.y;
        at();
      } else if (const auto* q = std::get_if<CurvedEdge>(&record)) {
        at();
        // The anchor is given relative to the control point, so the end of the curve is the sum of
        // both. The control point itself is not marked, as a curve in general does not pass
        // through it.
        x += q->control.x + q->anchor.x;
        y += q->control.y + q->anchor.y;
        at();
      }
    }
    return extent;
  }

  void CheckShape(const DefineShapeRecord& s) {
    ++counts_.shapes;
    characters_.insert(s.id);
    bounds_[s.id] = s.bounds;
    CheckRecords(s.shape);
    for (const ShapeRecord& record : s.shape.records) {
      // Each test adds 0 or 1, so a record raises at most one of the three counts. Edges of glyphs
      // and morphs never get here and stay out of the totals.
      counts_.style_changes += std::holds_alternative<StyleChange>(record);
      counts_.straight_edges += std::holds_alternative<StraightEdge>(record);
      counts_.curved_edges += std::holds_alternative<CurvedEdge>(record);
    }
    // The bounds hold the strokes: half the widest line beyond the edges.
    std::int32_t widest = 0;
    for (const ShapeStyles& styles : s.shape.styles)
      for (const LineStyle& line : styles.lines) widest = std::max<std::int32_t>(widest, line.width);
    // A stroke 40 wide reaches 20 beyond its edge and gives a slack of 21. The extra 1 covers the
    // half lost on odd widths, 5 / 2 = 2, and leaves 1 for shapes without lines.
    const std::int32_t slack = widest / 2 + 1;
    // One hand-made movie gives a shape bounds a square away from its edges
    // (both readings agree on the edges); its PlaceObjects are the same.
    const bool off_in_file = movie_ == "jpeg2-29-variants-jpeg-png-gif-cws.swf" && s.id == 31;
    if (const std::optional<TwipsRect> e = EdgeExtent(s.shape); e && !off_in_file) {
      EXPECT_GE(e->x_min, s.bounds.x_min - slack) << "shape " << s.id;
      EXPECT_LE(e->x_max, s.bounds.x_max + slack) << "shape " << s.id;
      EXPECT_GE(e->y_min, s.bounds.y_min - slack) << "shape " << s.id;
      EXPECT_LE(e->y_max, s.bounds.y_max + slack) << "shape " << s.id;
    }
  }

  void CheckMorph(const DefineMorphShapeRecord& m) {
    ++counts_.morphs;
    characters_.insert(m.id);
    // Both edge lists index the styles of the morph itself, so both are checked against the same
    // limits.
    const OtherStyles styles{m.fills.size(), m.lines.size()};
    const int start = CheckRecords(m.start_edges, styles);
    EXPECT_EQ(CheckRecords(m.end_edges, styles), start) << "each edge morphs into one";
    for (const ShapeRecord& record : m.end_edges.records) {
      if (const auto* c = std::get_if<StyleChange>(&record)) {
        // In the end edges a style change may carry nothing but a move, since the styles are those
        // of the start edges.
        EXPECT_TRUE(!c->fill_style0 && !c->fill_style1 && !c->line_style && !c->new_styles) << "the end edges move";
      }
    }
    // The end record and at least one more. This also catches an empty start shape, which
    // CheckRecords lets through with 0 edges.
    EXPECT_GE(m.start_edges.records.size(), 2u);
  }

  // Glyph count, offsets, outlines and codes agree; codes run upwards.
  template <typename Offset>
  void CheckGlyphs(std::uint16_t id, const std::vector<Offset>& offsets, const std::vector<Shape>& glyphs,
                   std::size_t offset_bytes, std::size_t more_offsets) {
    ++counts_.fonts;
    characters_.insert(id);
    // Stored before the assertion below, which can leave the function early, so that later texts
    // and font infos still find this font.
    glyph_counts_[id] = glyphs.size();
    ASSERT_EQ(offsets.size(), glyphs.size());
    if (!offsets.empty()) {
      // Offsets count from the start of the offset table, so the first glyph begins right where
      // the table ends. Ten glyphs give 10 * 2 = 20 for a DefineFont; a DefineFont2 has one more
      // offset, which gives 11 * 2 = 22, or 44 with wide offsets.
      EXPECT_EQ(offsets.front(), (offsets.size() + more_offsets) * offset_bytes);
    }
    EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
    for (const Shape& glyph : glyphs) CheckRecords(glyph, kGlyph);
  }

  void CheckText(const DefineTextRecord& t) {
    ++counts_.texts;
    characters_.insert(t.id);
    // Declared outside the loop because a record without a font goes on with the font of the
    // record before it.
    std::optional<std::uint16_t> font;
    for (const TextRecord& r : t.records) {
      if (r.font_id) {
        font = r.font_id;
        EXPECT_TRUE(glyph_counts_.contains(*font)) << "font " << *font;
        EXPECT_TRUE(r.height);
      }
      // A record without glyphs is allowed before any font is set; it may only move the position
      // or change the style.
      if (r.glyph_count == 0) continue;
      ASSERT_TRUE(font) << "glyphs before any font";
      // Glyph indices count from 0, hence strictly less. A font that is not known reads as 0
      // glyphs, so its indices fail here too.
      for (std::size_t i = 0; i < r.glyph_count; ++i) EXPECT_LT(r.Glyph(i).index, glyph_counts_[*font]);
    }
  }

  // The variant's type picks the check. Definitions add their id to characters_ on the way, so
  // Walk must call this in file order. For some types the body is then read again one byte short;
  // fonts of the first kind, font infos, buttons and placements are left out of that.
  void Check(const Tag& tag, const VectorTagRecord& record) {
    if (const auto* s = std::get_if<DefineShapeRecord>(&record)) {
      CheckShape(*s);
      ExpectWholeBodyRead(tag);
    } else if (const auto* m = std::get_if<DefineMorphShapeRecord>(&record)) {
      CheckMorph(*m);
      ExpectWholeBodyRead(tag);
    } else if (const auto* f = std::get_if<DefineFontRecord>(&record)) {
      CheckGlyphs(f->id, f->offsets, f->glyphs, 2, 0);
    } else if (const auto* f2 = std::get_if<DefineFont2Record>(&record)) {
      CheckGlyphs(f2->id, f2->offsets, f2->glyphs, f2->wide_offsets ? 4 : 2, 1);
      EXPECT_EQ(f2->codes.size(), f2->glyphs.size());
      EXPECT_TRUE(std::is_sorted(f2->codes.begin(), f2->codes.end()));
      // Any version but 2 must have wide codes.
      EXPECT_TRUE(f2->version == 2 || f2->wide_codes);
      if (f2->layout) {
        EXPECT_EQ(f2->layout->advances.size(), f2->glyphs.size());
        // The glyph bounds may be missing altogether, but if there are some, there must be one for
        // each glyph.
        EXPECT_TRUE(f2->layout->bounds.empty() || f2->layout->bounds.size() == f2->glyphs.size());
      }
      ExpectWholeBodyRead(tag);
    } else if (const auto* info = std::get_if<DefineFontInfoRecord>(&record)) {
      // The font has to come before its info. Being an assertion, this also makes sure that the
      // lookup on the next line finds an existing entry.
      ASSERT_TRUE(glyph_counts_.contains(info->font_id));
      EXPECT_EQ(info->codes.size(), glyph_counts_[info->font_id]) << "a code for each glyph of its DefineFont";
    } else if (const auto* t = std::get_if<DefineTextRecord>(&record)) {
      CheckText(*t);
      ExpectWholeBodyRead(tag);
    } else if (const auto* e = std::get_if<DefineEditTextRecord>(&record)) {
      ++counts_.edit_texts;
      characters_.insert(e->id);
      if (e->font_id) {
        EXPECT_TRUE(glyph_counts_.contains(*e->font_id)) << "font " << *e->font_id;
      }
      ExpectWholeBodyRead(tag);
    } else if (const auto* b = std::get_if<DefineButtonRecord>(&record)) {
      ++counts_.buttons;
      characters_.insert(b->id);
      EXPECT_FALSE(b->records.empty());
      for (const ButtonRecord& r : b->records) EXPECT_TRUE(characters_.contains(r.character_id)) << r.character_id;
    } else if (const auto* p = std::get_if<PlaceObjectRecord>(&record)) {
      ++counts_.places;
      // A placement without a character changes what already stands at its depth, so there is no
      // id to look up.
      if (p->character_id) {
        EXPECT_TRUE(characters_.contains(*p->character_id)) << *p->character_id;
      }
    }
  }

  // Named in each trace, and compared in CheckShape to pick out the one shape with odd bounds.
  std::string movie_;
  Counts counts_;
  std::set<std::uint16_t> characters_;
  // Glyphs per font id, filled by CheckGlyphs and read for texts, edit texts and font infos.
  std::map<std::uint16_t, std::size_t> glyph_counts_;
  std::map<std::uint16_t, TwipsRect> bounds_;
};

Census Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being parsed as the
  // declaration of a function.
  MovieBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  OpenOptions options;
  options.first_version = 1;  // the records of the oldest movies too
  const OpenedMovie movie = OpenMovie(std::move(bytes), options);
  Census census(path.filename().string());
  // The view points into movie.data, which ends with this function. That is fine for the returned
  // Census, as it keeps only numbers, ids and rectangles. A refused movie keeps zero counts, which
  // match no row of the table.
  if (!movie.refusal) census.Walk(ByteView(movie.data->data(), movie.data->size()), movie.first_tag);
  return census;
}

TEST(VectorCorpus, EveryTagReadAndConsistent) {
  QUARRIMO_REQUIRE_CORPUS();
  // Shapes, morphs, fonts, texts, edit texts, buttons, places; style changes,
  // straight and curved edges of the DefineShapes.
  const std::map<std::string, Counts> want = {
      {"binarydata-embedded-movies-plus-lossless2-cws.swf", {9, 0, 0, 0, 0, 0, 9, 33, 24, 128}},
      {"jpeg-definebits-empty-jpegtables-plus-lossless2-cws.swf", {1, 0, 0, 0, 0, 0, 1, 3, 8, 0}},
      {"jpeg-definebits-jpegtables-fws-v1.swf", {1, 0, 0, 0, 0, 0, 1, 1, 4, 0}},
      {"jpeg-definebits-x3-shared-jpegtables-cws.swf", {4, 0, 0, 0, 0, 0, 8, 4, 16, 0}},
      {"jpeg2-29-variants-jpeg-png-gif-cws.swf", {29, 0, 0, 0, 0, 0, 29, 29, 116, 0}},
      {"jpeg2-single-soi-1x1-cws.swf", {1, 0, 0, 0, 0, 0, 1, 1, 4, 0}},
      {"jpeg2-two-soi-fws-v2.swf", {1, 0, 0, 0, 0, 0, 1, 1, 4, 0}},
      {"jpeg2-x16-png-plus-mp3-fws.swf", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"jpeg3-alpha-two-soi-cws.swf", {1, 0, 0, 0, 0, 0, 1, 1, 4, 0}},
      {"jpeg3-single-soi-fws.swf", {1, 0, 0, 0, 0, 0, 1, 1, 4, 0}},
      {"jpeg3-x10-plus-lossless-fmt5-cws.swf", {169, 0, 0, 0, 0, 0, 383, 1448, 5441, 1021}},
      {"lossless-fmt3-palette-plus-lossless2-cws.swf", {2, 0, 0, 0, 0, 0, 2, 2, 8, 0}},
      {"lossless-fmt4-15bpp-512x512-cws.swf", {1, 0, 0, 0, 0, 0, 1, 1, 4, 0}},
      {"lossless-fmt5-8x8-fws.swf", {1, 0, 0, 0, 0, 0, 1, 1, 4, 0}},
      {"lossless-fmt5-bogus-62525x17173-cws.swf", {1, 0, 0, 0, 0, 0, 1, 1, 4, 0}},
      {"lossless-fmt5-x159-fws-v5.swf", {159, 0, 0, 0, 0, 0, 159, 159, 636, 0}},
      {"mixed-definebits-lossless-jpeg3-lossless2-cws.swf", {10, 0, 0, 0, 0, 2, 17, 18, 56, 4}},
      {"nested-ssh2-in-sprites-plus-mp3-events-cws.swf", {13, 0, 2, 9, 4, 1, 46, 581, 762, 2848}},
      {"nested-stream-mp3-in-sprite-cws.swf", {1, 0, 0, 0, 0, 0, 7, 1, 4, 0}},
      {"nested-stream-pcmle-72-blocks-in-sprite-cws.swf", {0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
      {"sound-adpcm4-and-pcmle-cws.swf", {0, 0, 1, 0, 3, 0, 3, 0, 0, 0}},
      {"sound-raw-zero-samples-fws.swf", {0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
      {"vector-159-bitmap-fill-shapes-160-frames.swf", {159, 0, 0, 0, 0, 0, 159, 159, 636, 0}},
      {"vector-206-frames-text.swf", {1, 0, 1, 2, 0, 0, 371, 1, 4, 0}},
      {"vector-clip-depth-mask.swf", {3, 0, 0, 0, 0, 0, 3, 7, 20, 0}},
      {"vector-colour-transform-tween-20-frames.swf", {1, 1, 0, 0, 0, 0, 20, 1, 4, 0}},
      {"vector-edit-texts-fonts.swf", {2, 0, 2, 4, 4, 0, 23, 55, 36, 8}},
      {"vector-gradient-morph-60-frames.swf", {1, 2, 0, 0, 0, 0, 60, 1, 4, 0}},
      {"vector-gradients-alpha.swf", {1, 0, 0, 0, 0, 0, 1, 10, 21, 0}},
      {"vector-morph-shape-25-frames.swf", {1, 1, 0, 0, 0, 0, 25, 1, 3, 0}},
      {"vector-texts-fonts-buttons.swf", {1, 0, 4, 36, 0, 4, 44, 1, 4, 8}},
      {"video-139-frames-plus-mp3-stream.swf", {0, 0, 0, 0, 0, 0, 139, 0, 0, 0}},
  };
  // A few shapes' bounds as the independent reading found them.
  const std::map<std::string, std::pair<std::uint16_t, TwipsRect>> some_bounds = {
      {"jpeg3-x10-plus-lossless-fmt5-cws.swf", {1, {-20, 5458, -3, 4040}}},
      {"mixed-definebits-lossless-jpeg3-lossless2-cws.swf", {2, {-900, 12700, -500, 7500}}},
      {"nested-ssh2-in-sprites-plus-mp3-events-cws.swf", {3, {-260, 12563, 681, 10744}}},
      {"vector-206-frames-text.swf", {5, {-7090, 7089, -40, 40}}},
      {"vector-edit-texts-fonts.swf", {1, {-77, 16005, 0, 11985}}},
  };

  // Counts the rows of the table that were met, because the loop runs over the files found and
  // would pass over a missing one in silence.
  int compared = 0;
  Counts total;
  for (const std::filesystem::path& path : test::CorpusMovies()) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    const Census census = Read(path);
    const Counts& c = census.counts();
    // A movie that is not in the table is still walked with all the checks and added to the
    // totals; only the comparison of its counts is left out.
    if (const auto w = want.find(name); w != want.end()) {
      EXPECT_EQ(c, w->second);
      ++compared;
    }
    if (const auto b = some_bounds.find(name); b != some_bounds.end()) {
      // at() throws if the shape was never read, so a missing shape fails the test instead of
      // comparing with an empty rectangle.
      EXPECT_EQ(census.bounds().at(b->second.first), b->second.second);
    }
    total.shapes += c.shapes;
    total.morphs += c.morphs;
    total.fonts += c.fonts;
    total.texts += c.texts;
    total.edit_texts += c.edit_texts;
    total.buttons += c.buttons;
  }
  EXPECT_EQ(compared, static_cast<int>(want.size())) << "a movie of the table is missing from the corpus";
  // What the vector movies were chosen for is there.
  EXPECT_GE(total.shapes, 576);
  // A lower limit, so more movies can join the corpus without a change here. The three rows with
  // morphs give 1 + 2 + 1 = 4, which means none of them can be dropped unless another movie brings
  // morphs.
  EXPECT_GE(total.morphs, 4);
  EXPECT_GE(total.fonts, 11);
  EXPECT_GE(total.texts, 51);
  EXPECT_GE(total.edit_texts, 11);
  EXPECT_GE(total.buttons, 7);
}

}  // namespace
}  // namespace quarrimo
