// SPDX-License-Identifier: GPL-3.0-or-later
// quarrimo_vector_bench: full mode's vector items over the test corpus and
// the samples, side by side in one run.
//
//   Listing/Default        the default mode's listing, as it always was
//   Listing/WithoutVector  full mode listing every family but the vector
//                          ones (their tags only noted in the dictionary):
//                          full mode's listing as it was before them
//   Listing/All            full mode listing everything
//   Making/Shapes          every shape's and morph shape's SVG document and
//                          PNG picture made as saving makes them, one core;
//                          the time per shape is in the "per_drawing" counter
//   Making/TextsAndButtons every text's drawing and every button state's SVG
//                          document and PNG picture, likewise (a text's file
//                          is made as it is listed: not counted)
//
// The targets: Listing/All at most 1.2 × Listing/WithoutVector, and at most
// 1.7 ms a shape for Making/Shapes.
//
//   quarrimo_vector_bench [--corpus=DIR] [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "corpus.h"
#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "extract/front_end.h"
#include "platform/file_io.h"
#include "platform/movie_bytes.h"

namespace {

namespace fs = std::filesystem;
using namespace quarrimo;

class Silent : public FrontEnd {
 public:
  void ClearList() override {}
  void ItemAdded(const Item&) override {}
  int ProgressMax() override { return 100; }
  void SetProgress(int) override {}
  void ReportProblems(std::span<const Problem>) override {}
};

std::vector<MovieBytes> Movies(const std::vector<fs::path>& dirs) {
  std::vector<MovieBytes> movies;
  for (const fs::path& dir : dirs)
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
      if (entry.path().extension() == ".swf") movies.push_back(ReadWholeMovie(entry.path()));
  return movies;
}

ItemFamilies WithoutVector() {
  ItemFamilies families = AllFamilies();
  for (const ItemFamily f : {ItemFamily::kShapes, ItemFamily::kFonts, ItemFamily::kTexts, ItemFamily::kButtons})
    families.reset(static_cast<std::size_t>(f));
  return families;
}

void BM_Listing(benchmark::State& state, const std::vector<MovieBytes>* movies, ExtractMode mode,
                ItemFamilies families) {
  std::size_t items = 0;
  for (auto _ : state) {
    items = 0;
    for (const MovieBytes& movie : *movies) {
      Catalogue catalogue;
      Silent ui;
      SwfExtractor extractor(catalogue, ui, Limits{}, mode);
      extractor.SetListOnly(true);
      extractor.SetFamilies(families);
      extractor.ExtractSwfFromBytes(ByteView(movie.data(), movie.size()));
      items += catalogue.ItemCount();
    }
    benchmark::DoNotOptimize(items);
  }
  state.counters["items"] = static_cast<double>(items);
}

void BM_Making(benchmark::State& state, const std::vector<MovieBytes>* movies, std::vector<ItemFamily> chosen) {
  ItemFamilies families;
  for (const ItemFamily f : chosen) families.set(static_cast<std::size_t>(f));
  std::size_t drawings = 0;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    drawings = 0;
    for (const MovieBytes& movie : *movies) {
      Catalogue catalogue;
      Silent ui;
      SwfExtractor extractor(catalogue, ui, Limits{}, ExtractMode::kAllMedia);
      extractor.SetFamilies(families);
      extractor.ExtractSwfFromBytes(ByteView(movie.data(), movie.size()));
      for (const Item& item : catalogue.ResourceItems()) {
        if (!item.bytes.Deferred()) continue;
        bytes += item.bytes.MakeWithoutKeeping().size();
        if (item.kind == ItemKind::kSvg) ++drawings;  // with its PNG, when it has one
      }
    }
  }
  state.counters["drawings"] = static_cast<double>(drawings);
  state.counters["per_drawing"] = benchmark::Counter(static_cast<double>(drawings),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(bytes);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> dirs = {test::CorpusDir(), fs::path(QUARRIMO_SOURCE_DIR) / "samples"};
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.starts_with("--corpus=")) {
      dirs[0] = a.substr(9);
    } else {
      args.push_back(argv[i]);
    }
  }
  int args_count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&args_count, args.data());
  if (benchmark::ReportUnrecognizedArguments(args_count, args.data())) return 2;
  if (!fs::is_directory(dirs[0])) {
    std::fprintf(stderr, "quarrimo_vector_bench: no corpus at %s (--corpus=DIR)\n", dirs[0].c_str());
    return 2;
  }
  static const std::vector<MovieBytes> movies = Movies(dirs);
  std::printf("%zu movies\n", movies.size());
  benchmark::RegisterBenchmark("Listing/Default", BM_Listing, &movies, ExtractMode::kDefault, AllFamilies())
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Listing/WithoutVector", BM_Listing, &movies, ExtractMode::kAllMedia, WithoutVector())
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Listing/All", BM_Listing, &movies, ExtractMode::kAllMedia, AllFamilies())
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Making/Shapes", BM_Making, &movies, std::vector{ItemFamily::kShapes})
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Making/TextsAndButtons", BM_Making, &movies,
                               std::vector{ItemFamily::kTexts, ItemFamily::kButtons})
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
