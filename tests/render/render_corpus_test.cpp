// SPDX-License-Identifier: GPL-3.0-or-later
// Every shape of the real movies, sprites' included, and every morph shape
// at its start and its end, becomes an SVG document that expat reads and
// rsvg-convert draws without a word, at the size of the shape's bounds; and
// the real shapes' fills all close, their indices all name styles.
//
// The bitmap fills are answered with a checkerboard of 16 × 16 pixels for
// every bitmap the movie defines (decoding the movies' pictures is the
// extractor's work, not this layer's): what is checked is the document, and
// a fill of a bitmap the movie lacks is drawn red as players draw it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corpus.h"
#include "platform/movie_bytes.h"
#include "render/shape_edges.h"
#include "render/shape_paths.h"
#include "render/svg_writer.h"
#include "render_support.h"
#include "swf/movie.h"
#include "swf/problem.h"
#include "swf/records.h"
#include "swf/shape_records.h"
#include "swf/tag.h"
#include "temp_dir.h"

namespace quarrimo {
namespace {

// One document to check: its text, the bounds it was drawn in, and where
// it came from.
struct Drawn {
  std::string name;
  std::string svg;
  TwipsRect bounds;
};

struct Totals {
  int shapes = 0, morphs = 0, fills = 0, strokes = 0, bitmap_fills = 0, gradient_fills = 0;
  std::uint64_t edges = 0, contours = 0, open_contours = 0, bad_style_indices = 0, unpaired_morph_edges = 0;
};

class Movie {
 public:
  Movie(std::string name, std::uint8_t version, Totals& totals, std::vector<Drawn>& out)
      : name_(std::move(name)), version_(version), totals_(totals), out_(out) {}

  void Walk(ByteView stream, std::uint64_t first, int depth = 0) {
    TagIterator tags(stream, first);
    for (TagStep step = tags.Next(); step.kind == TagStep::Kind::kTag; step = tags.Next()) {
      const Tag& tag = step.tag;
      const std::uint16_t code = tag.code;
      if (code == Code(TagCode::kDefineSprite) && depth < 4) {
        Walk(ReadSprite(tag).tags, 0, depth + 1);
      } else if (test::DefinesBitmap(code)) {
        if (const auto id = CharacterIdOf(tag)) bitmaps_.ids.insert(*id);
      } else if (code == Code(TagCode::kDefineShape) || code == Code(TagCode::kDefineShape2) ||
                 code == Code(TagCode::kDefineShape3) || code == Code(TagCode::kDefineShape4)) {
        const DefineShapeRecord s = ReadDefineShape(tag);
        ++totals_.shapes;
        const ShapeEdges edges = ShapeEdgesOf(s.shape);
        Add("shape " + std::to_string(s.id), edges, s.bounds, {s.non_zero_winding, version_});
      } else if (code == Code(TagCode::kDefineMorphShape) || code == Code(TagCode::kDefineMorphShape2)) {
        const DefineMorphShapeRecord m = ReadDefineMorphShape(tag);
        ++totals_.morphs;
        Add("morph " + std::to_string(m.id) + " at its start", MorphEdgesAt(m, 0), m.start_bounds, {false, version_});
        Add("morph " + std::to_string(m.id) + " at its end", MorphEdgesAt(m, 65535), m.end_bounds,
            {false, version_});
      }
    }
  }

 private:
  void Add(const std::string& what, const ShapeEdges& edges, const TwipsRect& bounds, const SvgOptions& options) {
    totals_.bad_style_indices += edges.notes.bad_style_indices;
    totals_.unpaired_morph_edges += edges.notes.unpaired_morph_edges;
    const ShapePaths paths = ShapePathsOf(edges);
    for (const ShapeLayer& layer : edges.layers) totals_.edges += layer.edges.size();
    for (const LayerPaths& layer : paths.layers) {
      totals_.fills += static_cast<int>(layer.fills.size());
      totals_.strokes += static_cast<int>(layer.strokes.size());
      for (const FillPath& f : layer.fills) {
        totals_.contours += f.contours.size();
        const FillType type = layer.styles.fills[f.style - 1].type;
        totals_.bitmap_fills += IsBitmap(type);
        totals_.gradient_fills += IsGradient(type);
      }
    }
    totals_.open_contours += paths.open_contours;
    EXPECT_EQ(paths.open_contours, 0u) << name_ << ", " << what << ": a fill does not close";
    out_.push_back({name_ + ", " + what, ShapeSvg(paths, bounds, &bitmaps_, options), bounds});
  }

  std::string name_;
  std::uint8_t version_;
  Totals& totals_;
  std::vector<Drawn>& out_;
  test::Checkerboards bitmaps_;
};

// The viewBox's four numbers are the bounds in pixels.
::testing::AssertionResult ViewBoxIsTheBounds(const std::string& svg, const TwipsRect& b) {
  const test::XmlDocument doc = test::ParseXml(svg);
  if (!doc.error.empty()) return ::testing::AssertionFailure() << doc.error;
  std::istringstream in(doc.root->Attr("viewBox"));
  double x = 0, y = 0, w = 0, h = 0;
  in >> x >> y >> w >> h;
  const double want[] = {b.x_min / 20.0, b.y_min / 20.0, (b.x_max - b.x_min) / 20.0, (b.y_max - b.y_min) / 20.0};
  const double got[] = {x, y, w, h};
  for (int i = 0; i < 4; ++i)
    if (!in || got[i] != want[i]) return ::testing::AssertionFailure() << "viewBox " << doc.root->Attr("viewBox");
  return ::testing::AssertionSuccess();
}

TEST(RenderCorpus, EveryShapeAnSvgThatDraws) {
  QUARRIMO_REQUIRE_CORPUS();
  QUARRIMO_NEED_RSVG();
  Totals totals;
  std::vector<Drawn> drawn;
  for (const std::filesystem::path& path : test::CorpusMovies()) {
    std::ifstream in(path, std::ios::binary);
    MovieBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    OpenOptions options;
    options.first_version = 1;  // the shapes of the oldest movies too
    const OpenedMovie movie = OpenMovie(std::move(bytes), options);
    if (movie.refusal) continue;
    SCOPED_TRACE(path.filename().string());
    try {
      Movie(path.filename().string(), movie.header->version, totals, drawn)
          .Walk(ByteView(movie.data->data(), movie.data->size()), movie.first_tag);
    } catch (const ProblemError& e) {
      ADD_FAILURE() << path.filename() << ": " << e.what();
    }
  }

  for (const Drawn& d : drawn) {
    EXPECT_TRUE(test::WellFormedSvg(d.svg, "")) << d.name;
    EXPECT_TRUE(ViewBoxIsTheBounds(d.svg, d.bounds)) << d.name;
  }

  // Drawn by rsvg-convert, a few at a time.
  test::TempDir dir("quarrimo-corpus-svg-");
  std::vector<std::string> failures(drawn.size());
  std::atomic<std::size_t> next = 0;
  std::vector<std::thread> workers;
  for (int w = 0; w < 6; ++w)
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < drawn.size();) {
        const test::Picture p = test::Render(drawn[i].svg, dir.path(), std::to_string(i));
        const auto px = [](std::int64_t twips) { return static_cast<std::uint32_t>((twips + 19) / 20); };
        if (!p.error.empty()) {
          failures[i] = p.error;
        } else if (!p.warnings.empty()) {
          failures[i] = p.warnings;
        } else if (p.width != px(drawn[i].bounds.Width()) ||
                   p.height != px(std::int64_t{drawn[i].bounds.y_max} - drawn[i].bounds.y_min)) {
          failures[i] = "drawn at " + std::to_string(p.width) + " × " + std::to_string(p.height);
        }
      }
    });
  for (std::thread& t : workers) t.join();
  for (std::size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(failures[i], "") << drawn[i].name;

  std::cout << totals.shapes << " shapes and " << totals.morphs << " morph shapes: " << drawn.size()
            << " documents, " << totals.edges << " edges, " << totals.fills << " fills (" << totals.gradient_fills
            << " gradients, " << totals.bitmap_fills << " bitmaps) in " << totals.contours << " contours, "
            << totals.open_contours << " open; " << totals.strokes << " strokes; " << totals.bad_style_indices
            << " edges with an index past the styles; " << totals.unpaired_morph_edges << " morph edges unpaired\n";
  EXPECT_GE(totals.shapes, 576);
  EXPECT_GE(totals.morphs, 4);
  EXPECT_EQ(totals.open_contours, 0u);
  EXPECT_EQ(totals.bad_style_indices, 0u);
  EXPECT_EQ(totals.unpaired_morph_edges, 0u);
}

}  // namespace
}  // namespace quarrimo
