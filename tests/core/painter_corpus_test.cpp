// SPDX-License-Identifier: GPL-3.0-or-later
// Every DefineShape of the real movies, sprites' included, through its edges
// into a picture of its bounds at scale 1: painted without an error, every
// pixel a premultiplied one, and nearly every shape that has something to
// draw visible. Bitmap fills find a small opaque bitmap under any id.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "corpus.h"
#include "platform/limits.h"
#include "platform/movie_bytes.h"
#include "render/painter.h"
#include "render/shape_edges.h"
#include "swf/movie.h"
#include "swf/problem.h"
#include "swf/records.h"
#include "swf/shape_records.h"
#include "swf/tag.h"

namespace quarrimo {
namespace {

class AnyBitmap : public BitmapSource {
 public:
  AnyBitmap() : bitmap_{4, 4, Bytes(64, 255)} {
    for (std::size_t i = 0; i < 64; i += 8) bitmap_.rgba[i] = 0;  // cyan and white stripes
  }
  const Bitmap* Find(std::uint16_t) override { return &bitmap_; }

 private:
  Bitmap bitmap_;
};

struct Tally {
  int shapes = 0;
  int refused = 0;                    // larger than the limit
  int drawing = 0;                    // with an edge that has a fill or a line of its styles
  std::vector<std::string> blank;     // of those, painted without a visible pixel
};

bool Draws(const ShapeEdges& edges) {
  for (const ShapeLayer& layer : edges.layers)
    for (const Edge& e : layer.edges)
      if ((e.fill0 >= 1 && e.fill0 <= layer.styles.fills.size()) ||
          (e.fill1 >= 1 && e.fill1 <= layer.styles.fills.size()) ||
          (e.line >= 1 && e.line <= layer.styles.lines.size()))
        return true;
  return false;
}

void PaintShapes(ByteView stream, std::uint64_t first, const std::string& movie, Tally& tally, int depth = 0) {
  AnyBitmap bitmaps;
  TagIterator tags(stream, first);
  for (TagStep step = tags.Next(); step.kind == TagStep::Kind::kTag; step = tags.Next()) {
    const Tag& tag = step.tag;
    if (tag.code == Code(TagCode::kDefineSprite) && depth < 4) {
      PaintShapes(ReadSprite(tag).tags, 0, movie, tally, depth + 1);
      continue;
    }
    if (tag.code != Code(TagCode::kDefineShape) && tag.code != Code(TagCode::kDefineShape2) &&
        tag.code != Code(TagCode::kDefineShape3) && tag.code != Code(TagCode::kDefineShape4))
      continue;
    const DefineShapeRecord shape = ReadDefineShape(tag);
    const std::string name = movie + ", shape " + std::to_string(shape.id);
    SCOPED_TRACE(name);
    ++tally.shapes;
    const ShapeEdges edges = ShapeEdgesOf(shape.shape);
    // The picture of the bounds, whole pixels around them.
    const Affine scale = Affine::Scale(1 / kTwipsPerPixel, 1 / kTwipsPerPixel);
    const Box box = Transformed(shape.bounds, scale);
    const double x0 = std::floor(box.x_min), y0 = std::floor(box.y_min);
    const auto width = static_cast<std::uint32_t>(std::max(1.0, std::ceil(box.x_max) - x0));
    const auto height = static_cast<std::uint32_t>(std::max(1.0, std::ceil(box.y_max) - y0));
    const PaintOptions options{.max_pixels = Limits{}.decoded_pixels, .non_zero_winding = shape.non_zero_winding};
    Bitmap picture;
    try {
      picture = PaintShape(edges, Affine::Translate(-x0, -y0).After(scale), width, height, &bitmaps, options);
    } catch (const PaintRefused&) {
      ++tally.refused;
      continue;
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    ASSERT_EQ(picture.rgba.size(), std::size_t{width} * height * 4);
    bool visible = false, premultiplied = true;
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
      const std::uint8_t* p = &picture.rgba[i];
      visible = visible || p[3] > 0;
      premultiplied = premultiplied && p[0] <= p[3] && p[1] <= p[3] && p[2] <= p[3];
    }
    EXPECT_TRUE(premultiplied);
    if (Draws(edges)) {
      ++tally.drawing;
      if (!visible) tally.blank.push_back(name);
    }
  }
}

TEST(PainterCorpus, EveryShapeIsPainted) {
  QUARRIMO_REQUIRE_CORPUS();
  Tally tally;
  for (const std::filesystem::path& path : test::CorpusMovies()) {
    std::ifstream in(path, std::ios::binary);
    MovieBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    OpenOptions options;
    options.first_version = 1;
    const OpenedMovie movie = OpenMovie(std::move(bytes), options);
    if (movie.refusal) continue;
    try {
      PaintShapes(ByteView(movie.data->data(), movie.data->size()), movie.first_tag, path.filename().string(), tally);
    } catch (const ProblemError& e) {
      ADD_FAILURE() << path.filename().string() << ": " << e.what();
    }
  }
  // The reader's census finds 576 DefineShapes, none of them larger than
  // the limit (the largest is under half a million pixels).
  EXPECT_GE(tally.shapes, 576);
  EXPECT_EQ(tally.refused, 0);
  std::string blank;
  for (std::size_t i = 0; i < tally.blank.size() && i < 10; ++i) blank += "\n  " + tally.blank[i];
  EXPECT_LE(tally.blank.size() * 20, static_cast<std::size_t>(tally.drawing))
      << tally.blank.size() << " of " << tally.drawing << " shapes painted nothing visible:" << blank;
}

}  // namespace
}  // namespace quarrimo
