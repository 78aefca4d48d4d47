// SPDX-License-Identifier: GPL-3.0-or-later
// Every static text, edit text in embedded outlines and button state of the
// real movies drawn: its fonts and characters found in the same movie (the
// test's own dictionary of its definitions, sprites' included), each scene
// written as one SVG document that expat reads and rsvg-convert draws
// without a word, and painted into a picture that is not empty and that
// agrees with rsvg-convert's. The texts' characters are printed, and must
// all have codes in their fonts.
//
// Bitmap fills are answered with a checkerboard for every bitmap the movie
// defines, as in the shapes' corpus test: decoding is the extractor's.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "corpus.h"
#include "platform/movie_bytes.h"
#include "render/button_scene.h"
#include "render/scene.h"
#include "render/text_scene.h"
#include "render_support.h"
#include "scene_support.h"
#include "swf/movie.h"
#include "swf/problem.h"
#include "swf/records.h"
#include "swf/vector_tags.h"
#include "temp_dir.h"

namespace quarrimo {
namespace {

// A movie's definitions, read from its tags and its sprites' tags.
struct MovieCharacters {
  // Walk fills this through Note, and later it is handed to the scene builders as their source of
  // definitions. An id defined twice keeps its last record.
  test::MapCharacters characters;
  test::Checkerboards bitmaps;
  // A list of ids beside each table: the maps sort by id, and the test visits these in the order
  // the movie defines them.
  std::vector<std::uint16_t> texts, edit_texts, buttons;  // in tag order

  // Reads one stream of tags up to the first step that is not a tag, calling itself for each
  // sprite. The movie is depth 0 and sprites are entered only while depth is below 4, so the
  // deepest stream read is at depth 4 and nesting cannot recurse without end. Sprites share the
  // tables with the main stream, so a text inside one finds a font defined outside it.
  void Walk(ByteView stream, std::uint64_t first, int depth = 0) {
    TagIterator tags(stream, first);
    for (TagStep step = tags.Next(); step.kind == TagStep::Kind::kTag; step = tags.Next()) {
      const Tag& tag = step.tag;
      if (tag.code == Code(TagCode::kDefineSprite) && depth < 4) {
        const SpriteRecord sprite = ReadSprite(tag);
        characters.sprites.insert(sprite.id);
        // The sprite's tags are a view of their own, so reading starts at 0 and not at an offset
        // into the movie.
        Walk(sprite.tags, 0, depth + 1);
        continue;
      }
      // A bitmap's id goes into two sets: one makes the checkerboard answer for it as a fill, the
      // other lets Find say that the id is defined, though not as something a scene can use.
      if (test::DefinesBitmap(tag.code)) {
        if (const auto id = CharacterIdOf(tag)) {
          bitmaps.ids.insert(*id);
          characters.others.insert(*id);
        }
        continue;
      }
      std::optional<VectorTagRecord> record = ReadVectorTag(tag);
      if (!record) {
        if (const auto id = CharacterIdOf(tag)) characters.others.insert(*id);
        continue;
      }
      // Overload resolution on the record's type picks the table. The record is local to this turn
      // of the loop, so it can be moved out of the variant.
      std::visit([&](auto& r) { Note(std::move(r)); }, *record);
    }
  }

 private:
  // std::move is only a cast here: r.id is still intact when the key is read, as the members move
  // in the assignment that follows.
  void Note(DefineShapeRecord r) { characters.shapes[r.id] = std::move(r); }
  void Note(DefineMorphShapeRecord r) { characters.morphs[r.id] = std::move(r); }
  void Note(DefineFont2Record r) { characters.fonts2[r.id] = std::move(r); }
  void Note(DefineFontRecord r) { characters.fonts[r.id] = std::move(r); }
  // Filed under the font it describes, since MapCharacters::Find looks for it by the font's id.
  void Note(DefineFontInfoRecord r) { characters.font_infos[r.font_id] = std::move(r); }
  void Note(DefineTextRecord r) {
    texts.push_back(r.id);
    characters.texts[r.id] = std::move(r);
  }
  void Note(DefineEditTextRecord r) {
    edit_texts.push_back(r.id);
    characters.edit_texts[r.id] = std::move(r);
  }
  void Note(DefineButtonRecord r) {
    buttons.push_back(r.id);
    characters.buttons[r.id] = std::move(r);
  }
  void Note(DefineButtonCxformRecord r) { characters.button_cxforms[r.button_id] = std::move(r); }
  // Takes the kinds of record that have no overload above. For those that have one, the match is
  // equally good and the plain function wins over the template.
  template <class Other>
  void Note(Other) {}
};

// One scene to check: its document, its picture, what it came from.
struct Drawn {
  std::string name;
  std::string svg;
  Bitmap painted;
  // Only a scene with characters must leave visible pixels; one without may be blank.
  bool has_characters = false;
  bool bitmap_fills = false;
};

bool HasBitmapFills(const Scene& scene) {
  for (const SceneCharacter& c : scene.characters)
    for (const ShapeLayer& layer : c.edges->layers)
      for (const FillStyle& fill : layer.styles.fills)
        if (IsBitmap(fill.type)) return true;
  return false;
}

// One bracket for each note, as " [note 2 id 9 ×1]", and an empty string when there are none.
std::string NotesText(const std::vector<SceneNote>& notes) {
  std::string s;
  for (const SceneNote& n : notes)
    s += " [note " + std::to_string(static_cast<int>(n.kind)) + " id " + std::to_string(n.id) + " ×" +
         std::to_string(n.count) + "]";
  return s;
}

TEST(SceneCorpus, EveryTextAndButtonDrawn) {
  QUARRIMO_REQUIRE_CORPUS();
  QUARRIMO_NEED_RSVG();
  std::vector<Drawn> drawn;
  int texts = 0, edit_texts = 0, buttons = 0, states = 0, texts_in_vector_movies = 0, buttons_in_vector_movies = 0;
  std::uint64_t glyphs_without_code = 0;
  std::vector<std::string> unexpected_notes;
  for (const std::filesystem::path& path : test::CorpusMovies()) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as the declaration of a function.
    MovieBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    OpenOptions options;
    options.first_version = 1;
    const OpenedMovie movie = OpenMovie(std::move(bytes), options);
    // A refused movie is passed over without a failure; the minimum counts at the end keep the
    // test from passing on too few.
    if (movie.refusal) continue;
    const std::string name = path.filename().string();
    const bool vector_movie = name.starts_with("vector-");
    SCOPED_TRACE(name);
    MovieCharacters m;
    try {
      m.Walk(ByteView(movie.data->data(), movie.data->size()), movie.first_tag);
    } catch (const ProblemError& e) {
      ADD_FAILURE() << name << ": " << e.what();
      continue;
    }
    const std::uint8_t version = movie.header->version;
    // Document and picture are made at once, from the same view and the same checkerboards, while
    // m is alive. What is kept is the finished text and pixels, so the drawing below needs nothing
    // of the movie.
    const auto add = [&](const std::string& what, const Scene& scene, const TwipsRect& view) {
      if (!scene.notes.empty()) unexpected_notes.push_back(name + ", " + what + ":" + NotesText(scene.notes));
      Drawn d{name + ", " + what, SceneSvg(scene, view, &m.bitmaps, version),
              PaintScene(scene, view, 1, &m.bitmaps, 1 << 26), !scene.characters.empty(), HasBitmapFills(scene)};
      drawn.push_back(std::move(d));
    };
    for (const std::uint16_t id : m.texts) {
      const DefineTextRecord& text = m.characters.texts.at(id);
      ++texts;
      texts_in_vector_movies += vector_movie;
      const TextString s = TextStringOf(text, m.characters);
      glyphs_without_code += s.glyphs_without_code;
      std::cout << name << ", text " << id << ": \"" << s.text << "\"\n";
      EXPECT_FALSE(s.text.empty()) << "text " << id;
      add("text " + std::to_string(id), TextSceneOf(text, m.characters), text.bounds);
    }
    for (const std::uint16_t id : m.edit_texts) {
      const DefineEditTextRecord& edit = m.characters.edit_texts.at(id);
      const EditTextContent content = EditTextContentOf(edit);
      std::cout << name << ", edit text " << id << (content.html ? " (HTML)" : "")
                << (edit.use_outlines ? ", embedded outlines" : ", a device font") << ": \"" << content.text
                << "\"\n";
      // Text in a device font is printed above but neither counted nor drawn.
      if (!edit.use_outlines) continue;
      ++edit_texts;
      add("edit text " + std::to_string(id), EditTextSceneOf(edit, m.characters), edit.bounds);
    }
    for (const std::uint16_t id : m.buttons) {
      const DefineButtonRecord& button = m.characters.buttons.at(id);
      ++buttons;
      buttons_in_vector_movies += vector_movie;
      for (const ButtonState state : {ButtonState::kUp, ButtonState::kOver, ButtonState::kDown}) {
        if (!ButtonHasState(button, state)) continue;
        ++states;
        const Scene scene = ButtonSceneOf(button, state, m.characters);
        // A button's record gives no bounds to use as texts do, so the view is computed from the
        // scene. A state without bounds fails and is left out of the drawing, though it is
        // counted.
        const std::optional<TwipsRect> bounds = SceneBounds(scene);
        const std::string what = "button " + std::to_string(id) + " state " + std::to_string(static_cast<int>(state));
        EXPECT_TRUE(bounds.has_value()) << what << NotesText(scene.notes);
        if (bounds) add(what, scene, *bounds);
      }
    }
  }

  // Drawn by rsvg-convert, a few at a time, and compared with our picture.
  test::TempDir dir("quarrimo-scene-corpus-");
  // One slot for each scene, sized before the threads start: a worker writes only to the slots
  // whose index it took, so no lock is needed.
  std::vector<std::string> failures(drawn.size());
  std::vector<test::Difference> differences(drawn.size());
  std::atomic<std::size_t> next = 0;
  std::vector<std::thread> workers;
  for (int w = 0; w < 6; ++w)
    workers.emplace_back([&] {
      // Each index is handed out once. With 3 scenes, three takes get 0, 1 and 2, and each worker
      // stops on its first index of 3 or more.
      for (std::size_t i; (i = next++) < drawn.size();) {
        const Drawn& d = drawn[i];
        if (const auto xml = test::WellFormedSvg(d.svg, ""); !xml) {
          failures[i] = xml.message();
          continue;
        }
        if (const auto ids = test::IdsUnique(d.svg); !ids) {
          failures[i] = ids.message();
          continue;
        }
        // The workers share one directory, so the index gives each scene a name of its own.
        const test::Picture p = test::Render(d.svg, dir.path(), std::to_string(i));
        if (!p.error.empty() || !p.warnings.empty()) {
          failures[i] = p.error + p.warnings;
          continue;
        }
        // The PNG has straight alpha and ours is premultiplied: a channel of 255 at alpha 128
        // becomes 128 before the two are compared.
        differences[i] = test::Compare(d.painted, test::Premultiplied(p));
        // Compare returns early on a size mismatch with its figures still zero, which would pass
        // the limits below.
        if (!differences[i].same_size) failures[i] = "rsvg-convert drew it at another size";
      }
    });
  // The results may be read only once every worker has ended; the expectations on them are then
  // made in this thread alone.
  for (std::thread& t : workers) t.join();

  double worst_mean = 0, worst_mean_bitmaps = 0;
  int worst_inside = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const Drawn& d = drawn[i];
    EXPECT_EQ(failures[i], "") << d.name;
    // A scene that failed has no figures worth judging, so it stays out of the limits and the
    // worst values.
    if (!failures[i].empty()) continue;
    if (d.has_characters) {
      EXPECT_GT(test::Visible(d.painted), 0u) << d.name << ": nothing painted";
    }
    // Glyphs and solid fills: the two agree but along the outlines. A
    // bitmap fill differs more: rsvg-convert smooths every image, whatever
    // the document asks (see the SVG writer's tests), and the checkerboard
    // has an edge at every pixel.
    EXPECT_LE(differences[i].worst_inside, 2) << d.name << ": " << differences[i];
    EXPECT_LE(differences[i].mean, d.bitmap_fills ? 4.0 : 1.5) << d.name << ": " << differences[i];
    (d.bitmap_fills ? worst_mean_bitmaps : worst_mean) =
        std::max(d.bitmap_fills ? worst_mean_bitmaps : worst_mean, differences[i].mean);
    worst_inside = std::max(worst_inside, differences[i].worst_inside);
  }
  // Printed with movie and scene names, since the expectation at the end says only that there were
  // some.
  for (const std::string& note : unexpected_notes) std::cout << "noted: " << note << "\n";

  std::cout << texts << " static texts (" << texts_in_vector_movies << " in the vector movies), " << edit_texts
            << " edit texts in embedded outlines, " << buttons << " buttons (" << buttons_in_vector_movies
            << " in the vector movies) with " << states << " states: " << drawn.size() << " scenes; "
            << glyphs_without_code << " glyphs without a code; against rsvg-convert the largest difference away "
            << "from the outlines " << worst_inside << ", the largest mean difference " << worst_mean << " ("
            << worst_mean_bitmaps << " with bitmap fills)\n";
  // Without these minimums, an empty or refused corpus would pass with nothing checked.
  EXPECT_GE(texts_in_vector_movies, 40);
  EXPECT_GE(buttons_in_vector_movies, 4);
  EXPECT_EQ(glyphs_without_code, 0u);
  EXPECT_TRUE(unexpected_notes.empty());
}

}  // namespace
}  // namespace quarrimo
