// SPDX-License-Identifier: GPL-3.0-or-later
// quarrimo_frames_bench: the main timeline's frames (--frames all) of the
// test corpus's movies of more than ten frames, on one thread, each movie
// side by side with the others in one run.
//
//   Play/<movie>   the walk with its timeline played: every frame's display
//                  list, nothing painted
//   Paint/<movie>  every frame painted as its item paints it, without its
//                  PNG: the "fps" counter is frames per second of one core,
//                  "pixels_per_second" the painter's fill rate over them
//   Save/<movie>   every frame's PNG made as saving makes it (painted and
//                  encoded): "fps" again
//
//   quarrimo_frames_bench [--corpus=DIR] [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "corpus.h"
#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "extract/frame_choice.h"
#include "extract/front_end.h"
#include "extract/vector_handlers.h"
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

struct Movie {
  std::string name;
  MovieBytes bytes;
};

// The movie's frames listed as --frames all --kinds frames lists them.
void Open(const Movie& movie, Catalogue& catalogue) {
  Silent ui;
  SwfExtractor extractor(catalogue, ui, Limits{}, ExtractMode::kAllMedia);
  ItemFamilies frames;
  frames.set(static_cast<std::size_t>(ItemFamily::kFrames));
  extractor.SetFamilies(frames);
  extractor.SetFrames(FrameRequest{*ParseFrameList("all")});
  extractor.ExtractSwfFromBytes(ByteView(movie.bytes.data(), movie.bytes.size()));
}

enum class Work { kPlay, kPaint, kSave };

void BM_Frames(benchmark::State& state, const Movie* movie, Work work) {
  std::size_t frames = 0;
  std::uint64_t pixels = 0;
  for (auto _ : state) {
    frames = 0;
    pixels = 0;
    Catalogue catalogue;
    Open(*movie, catalogue);
    for (const Item& item : catalogue.ResourceItems()) {
      ++frames;
      pixels += std::uint64_t{item.facts.width.value_or(0)} * item.facts.height.value_or(0);
      if (work == Work::kSave) {
        benchmark::DoNotOptimize(item.bytes.MakeWithoutKeeping().size());
      } else if (work == Work::kPaint) {
        const auto* recipe = dynamic_cast<const PictureRecipe*>(item.bytes.Recipe());
        if (recipe != nullptr)
          benchmark::DoNotOptimize(recipe->Picture(std::numeric_limits<std::uint32_t>::max()).rgba.data());
      }
    }
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
  if (work == Work::kPaint)
    state.counters["pixels_per_second"] =
        benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path corpus = test::CorpusDir();
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.starts_with("--corpus="))
      corpus = a.substr(9);
    else
      args.push_back(argv[i]);
  }
  int args_count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&args_count, args.data());
  if (benchmark::ReportUnrecognizedArguments(args_count, args.data())) return 2;
  if (!fs::is_directory(corpus)) {
    std::fprintf(stderr, "quarrimo_frames_bench: no corpus at %s (--corpus=DIR)\n", corpus.c_str());
    return 2;
  }
  static std::vector<Movie> movies;
  std::vector<fs::path> paths;
  for (const fs::directory_entry& entry : fs::directory_iterator(corpus))
    if (entry.path().extension() == ".swf") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    Movie movie{path.stem().string(), ReadWholeMovie(path)};
    Catalogue catalogue;
    Open(movie, catalogue);
    if (catalogue.ItemCount() > 10) movies.push_back(std::move(movie));
  }
  std::printf("%zu movies of more than 10 frames\n", movies.size());
  for (const Work work : {Work::kPlay, Work::kPaint, Work::kSave}) {
    const char* what = work == Work::kPlay ? "Play/" : work == Work::kPaint ? "Paint/" : "Save/";
    for (const Movie& movie : movies)
      benchmark::RegisterBenchmark((what + movie.name).c_str(), BM_Frames, &movie, work)->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
