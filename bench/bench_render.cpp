// SPDX-License-Identifier: GPL-3.0-or-later
// quarrimo_render_bench: the drawing layer's way from a shape's records to
// its SVG document, over every shape of the test corpus (sprites' included):
// the edges (ShapeEdgesOf), the paths (ShapePathsOf), the document
// (ShapeSvg, its bitmap fills answered with a 64 × 64 picture, encoded as
// PNG as a real one would be), and all three; each reported per shape.
// Then the path builder alone on grids of shuffled squares of 1 and 10
// million edges, whose times should stand in the ratio of their sizes.
//
//   quarrimo_render_bench [--corpus=DIR] [Google Benchmark flags]
//
// --corpus: the movies' folder (by default the shared corpus beside the
// checkout, or $QUARRIMO_CORPUS).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "corpus.h"
#include "platform/movie_bytes.h"
#include "render/shape_edges.h"
#include "render/shape_paths.h"
#include "render/svg_writer.h"
#include "swf/movie.h"
#include "swf/problem.h"
#include "swf/records.h"
#include "swf/shape_records.h"
#include "swf/tag.h"

namespace {

namespace fs = std::filesystem;
using namespace quarrimo;

class Pictures : public BitmapSource {
 public:
  Pictures() {
    picture_.width = picture_.height = 64;
    for (std::uint32_t i = 0; i < 64 * 64; ++i) {
      const auto v = static_cast<std::uint8_t>(i * 7);
      picture_.rgba.insert(picture_.rgba.end(), {v, static_cast<std::uint8_t>(255 - v), 128, 255});
    }
  }
  const Bitmap* Find(std::uint16_t) override { return &picture_; }

 private:
  Bitmap picture_;
};

struct Item {
  DefineShapeRecord shape;
  std::uint8_t version = 0;
};

void Collect(ByteView stream, std::uint64_t first, std::uint8_t version, std::vector<Item>& out, int depth = 0) {
  TagIterator tags(stream, first);
  for (TagStep step = tags.Next(); step.kind == TagStep::Kind::kTag; step = tags.Next()) {
    const std::uint16_t code = step.tag.code;
    if (code == Code(TagCode::kDefineSprite) && depth < 4) {
      Collect(ReadSprite(step.tag).tags, 0, version, out, depth + 1);
    } else if (code == Code(TagCode::kDefineShape) || code == Code(TagCode::kDefineShape2) ||
               code == Code(TagCode::kDefineShape3) || code == Code(TagCode::kDefineShape4)) {
      out.push_back({ReadDefineShape(step.tag), version});
    }
  }
}

std::vector<Item> CorpusShapes(const fs::path& dir) {
  std::vector<Item> shapes;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".swf") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    MovieBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    OpenOptions options;
    options.first_version = 1;
    const OpenedMovie movie = OpenMovie(std::move(bytes), options);
    if (movie.refusal) continue;
    try {
      Collect(ByteView(movie.data->data(), movie.data->size()), movie.first_tag, movie.header->version, shapes);
    } catch (const ProblemError&) {
      // A damaged movie: the shapes before the damage are taken.
    }
  }
  return shapes;
}

enum class Stage { kEdges, kPaths, kSvg, kAll };

void BM_Corpus(benchmark::State& state, const std::vector<Item>* shapes, Stage stage) {
  // What a stage starts from is made beforehand, outside the timing.
  std::vector<ShapeEdges> edges;
  std::vector<ShapePaths> paths;
  for (const Item& s : *shapes) {
    edges.push_back(ShapeEdgesOf(s.shape.shape));
    paths.push_back(ShapePathsOf(edges.back()));
  }
  Pictures pictures;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < shapes->size(); ++i) {
      const Item& s = (*shapes)[i];
      const SvgOptions options{s.shape.non_zero_winding, s.version};
      switch (stage) {
        case Stage::kEdges: benchmark::DoNotOptimize(ShapeEdgesOf(s.shape.shape)); break;
        case Stage::kPaths: benchmark::DoNotOptimize(ShapePathsOf(edges[i])); break;
        case Stage::kSvg: bytes += ShapeSvg(paths[i], s.shape.bounds, &pictures, options).size(); break;
        case Stage::kAll:
          bytes += ShapeSvg(ShapePathsOf(ShapeEdgesOf(s.shape.shape)), s.shape.bounds, &pictures, options).size();
          break;
      }
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * shapes->size()));
  // Seconds a shape (shown with an SI prefix: 12.3u is 12.3 µs).
  state.counters["per_shape"] = benchmark::Counter(static_cast<double>(state.iterations() * shapes->size()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// n × n squares of a grid, each its own fill on its inside (60000 fills in
// turn), each edge drawn once, shuffled and turned at random.
ShapeEdges Grid(int n) {
  const auto fill = [n](int x, int y) -> std::uint16_t {
    if (x < 0 || y < 0 || x >= n || y >= n) return 0;
    return static_cast<std::uint16_t>(1 + (std::int64_t{x} + std::int64_t{y} * n) % 60000);
  };
  const auto at = [](int x, int y) { return Point{x * 20, y * 20}; };
  ShapeEdges e;
  ShapeLayer& layer = e.layers.emplace_back();
  layer.styles.fills.resize(60000);
  std::vector<Edge>& edges = layer.edges;
  edges.reserve(std::size_t{2} * n * (n + 1));
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x < n; ++x) edges.push_back({at(x, y), at(x + 1, y), std::nullopt, fill(x, y - 1), fill(x, y), 0});
  for (int x = 0; x <= n; ++x)
    for (int y = 0; y < n; ++y) edges.push_back({at(x, y), at(x, y + 1), std::nullopt, fill(x, y), fill(x - 1, y), 0});
  std::mt19937 random(7);
  std::shuffle(edges.begin(), edges.end(), random);
  for (Edge& edge : edges)
    if (random() & 1) {
      std::swap(edge.from, edge.to);
      std::swap(edge.fill0, edge.fill1);
    }
  return e;
}

void BM_PathsOfAGrid(benchmark::State& state) {
  const ShapeEdges grid = Grid(static_cast<int>(state.range(0)));
  std::uint64_t open = 0;
  for (auto _ : state) open += ShapePathsOf(grid).open_contours;
  if (open != 0) state.SkipWithError("the grid's contours did not all close");
  state.counters["edges"] = static_cast<double>(grid.layers[0].edges.size());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * grid.layers[0].edges.size()));
}

}  // namespace

int main(int argc, char** argv) {
  fs::path corpus = test::CorpusDir();
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.starts_with("--corpus=")) {
      corpus = a.substr(9);
    } else {
      args.push_back(argv[i]);
    }
  }
  int args_count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&args_count, args.data());
  if (benchmark::ReportUnrecognizedArguments(args_count, args.data())) return 2;
  if (!fs::is_directory(corpus)) {
    std::fprintf(stderr, "quarrimo_render_bench: no corpus at %s (--corpus=DIR)\n", corpus.c_str());
    return 2;
  }
  static const std::vector<Item> shapes = CorpusShapes(corpus);
  std::printf("%zu shapes from %s\n", shapes.size(), corpus.c_str());
  for (const auto& [name, stage] : {std::pair{"Corpus/Edges", Stage::kEdges}, std::pair{"Corpus/Paths", Stage::kPaths},
                                    std::pair{"Corpus/Svg", Stage::kSvg}, std::pair{"Corpus/All", Stage::kAll}})
    benchmark::RegisterBenchmark(name, BM_Corpus, &shapes, stage)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PathsOfAGrid", BM_PathsOfAGrid)
      ->Arg(707)   // 1,001,112 edges
      ->Arg(2236)  // 10,003,864 edges
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
