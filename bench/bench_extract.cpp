// SPDX-License-Identifier: GPL-3.0-or-later
// quarrimo_bench: ExtractSwf list-only (the core with a front end that does
// nothing) on large movies, side by side with the floor of the same work:
// reading the file and inflating its body (with libdeflate, as Quarrimo does
// for a complete stream). Prints the ratios of the medians at the end of the run.
//
//   quarrimo_bench [--movies=DIR] [--movie_mb=N] [--seed=N] [Google Benchmark flags]
//
// --movies: benchmark every *.swf in DIR (the whole-process script passes the
// movies it made). Without it, a FWS and a CWS movie of --movie_mb MB (100 by
// default) are generated into a temporary folder and removed at the end.
// Unless given otherwise, each benchmark is repeated 5 times, the repetitions
// of all benchmarks are interleaved at random (so a slow spell of the machine
// hits both sides alike), and only the aggregates are shown.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "extract/catalogue.h"
#include "floor_io.h"
#include "movie_generator.h"
#include "extract/front_end.h"
#include "extract/extractor.h"

namespace {

namespace fs = std::filesystem;

// What the benchmark asks of a front end: nothing but counting the lines.
class NullFrontEnd : public quarrimo::FrontEnd {
 public:
  void ClearList() override { lines_ = 0; }
  void ItemAdded(const quarrimo::Item&) override { ++lines_; }
  int ProgressMax() override { return 100; }
  void SetProgress(int) override {}
  void ReportProblems(std::span<const quarrimo::Problem> problems) override { problems_ += problems.size(); }

  std::size_t lines() const { return lines_; }
  std::size_t problems() const { return problems_; }

 private:
  std::size_t lines_ = 0;
  std::size_t problems_ = 0;
};

std::uint64_t UncompressedSize(const fs::path& movie) {
  return quarrimo::bench::LoadMovieFloor(movie).size;
}

void BM_Floor(benchmark::State& state, const fs::path& movie, std::uint64_t bytes) {
  for (auto _ : state) {
    quarrimo::bench::RawBuffer b = quarrimo::bench::LoadMovieFloor(movie);
    benchmark::DoNotOptimize(b.data.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void BM_ExtractSwf(benchmark::State& state, const fs::path& movie, std::uint64_t bytes, quarrimo::ExtractMode mode) {
  std::size_t items = 0;
  for (auto _ : state) {
    // A fresh catalogue per open, released inside the timing, as the command
    // line does for each movie.
    quarrimo::Catalogue catalogue;
    NullFrontEnd ui;
    quarrimo::SwfExtractor extractor(catalogue, ui, quarrimo::Limits{}, mode);
    const bool ok = extractor.ExtractSwf(movie);
    benchmark::DoNotOptimize(ok);
    items = ui.lines();
    if (!ok) {
      state.SkipWithError("ExtractSwf refused the movie");
      break;
    }
  }
  state.counters["items"] = static_cast<double>(items);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

// Keeps the median (or the only) run of every benchmark for the summary.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Result {
    double real_ms = 0;
    double cpu_ms = 0;
    double items = 0;
  };

  explicit RatioReporter(bool color) : ConsoleReporter(color ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
      if (!median && !single) continue;
      Result& out = results_[r.run_name.function_name];
      out.real_ms = r.GetAdjustedRealTime();
      out.cpu_ms = r.GetAdjustedCPUTime();
      const auto it = r.counters.find("items");
      if (it != r.counters.end()) out.items = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  const std::map<std::string, Result>& results() const { return results_; }

 private:
  std::map<std::string, Result> results_;
};

struct Flags {
  bool color = true;
  std::string movies;
  std::uint64_t movie_mb = 100;
  std::uint64_t seed = 1;
  bool all_modes = false;  // also full mode
};

// Takes our own flags out of argv and adds our defaults for Google Benchmark's.
Flags ParseFlags(int& argc, char** argv, std::vector<std::string>& extra) {
  Flags f;
  bool repetitions = false, interleaving = false, aggregates = false;
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--movies=", 0) == 0) {
      f.movies = a.substr(9);
    } else if (a.rfind("--movie_mb=", 0) == 0) {
      f.movie_mb = std::stoull(a.substr(11));
    } else if (a.rfind("--seed=", 0) == 0) {
      f.seed = std::stoull(a.substr(7));
    } else if (a == "--full_mode") {
      f.all_modes = true;
    } else {
      // A display reporter of our own does not follow --benchmark_color by itself.
      if (a == "--benchmark_color=false" || a == "--benchmark_color=no") f.color = false;
      repetitions |= a.rfind("--benchmark_repetitions", 0) == 0;
      interleaving |= a.rfind("--benchmark_enable_random_interleaving", 0) == 0;
      aggregates |= a.rfind("--benchmark_display_aggregates_only", 0) == 0 ||
                    a.rfind("--benchmark_report_aggregates_only", 0) == 0;
      argv[out++] = argv[i];
    }
  }
  argc = out;
  if (!repetitions) extra.push_back("--benchmark_repetitions=5");
  if (!interleaving) extra.push_back("--benchmark_enable_random_interleaving=true");
  if (!aggregates) extra.push_back("--benchmark_display_aggregates_only=true");
  return f;
}

std::vector<fs::path> FindMovies(const fs::path& dir) {
  std::vector<fs::path> movies;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".swf") movies.push_back(e.path());
  std::sort(movies.begin(), movies.end(), [](const fs::path& a, const fs::path& b) {
    const auto sa = fs::file_size(a), sb = fs::file_size(b);
    return sa != sb ? sa < sb : a < b;
  });
  return movies;
}

fs::path GenerateTemporaryMovies(const Flags& f) {
  std::string pattern = (fs::temp_directory_path() / "quarrimo-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  const fs::path dir = pattern;
  const std::string stem = "m" + std::to_string(f.movie_mb);
  quarrimo::bench::MovieParams params;
  params.size = f.movie_mb * 1'000'000;
  params.seed = f.seed;
  std::fprintf(stderr, "Generating %s MB movies into %s ...\n", std::to_string(f.movie_mb).c_str(), dir.c_str());
  quarrimo::bench::GenerateMovie(params, {dir / (stem + ".fws.swf"), dir / (stem + ".cws.swf"), {}});
  return dir;
}

void PrintSummary(const std::vector<fs::path>& movies, const RatioReporter& reporter) {
  std::printf("\n## ExtractSwf list-only against its floor (read + inflate), medians\n\n");
  std::printf("| movie | MB on disk | floor ms | ExtractSwf ms | ratio (wall) | ratio (CPU) | target | items listed |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
  const auto& results = reporter.results();
  for (const fs::path& m : movies) {
    const std::string name = m.filename().string();
    const auto floor = results.find("Floor/" + name);
    const auto extract = results.find("ExtractSwf/" + name);
    if (floor == results.end() || extract == results.end()) continue;
    const auto& fl = floor->second;
    const auto& ex = extract->second;
    std::printf("| %s | %.1f | %.1f | %.1f | %.3f | %.3f | <= 1.15 | %.0f |\n", name.c_str(),
                static_cast<double>(fs::file_size(m)) / 1e6, fl.real_ms, ex.real_ms, ex.real_ms / fl.real_ms,
                ex.cpu_ms / fl.cpu_ms, ex.items);
  }

  // Full mode against the default on the same movies, and a ZWS movie
  // against its CWS twin (the same name with .cws for .zws): listing ZWS
  // should cost what listing CWS costs plus what LZMA costs more than
  // inflate, both measured alone as the floors.
  std::printf("\n## Full mode and ZWS, medians (CPU ms)\n\n");
  std::printf("| movie | ExtractSwf | ExtractSwf full mode | full / default (target <= 1.3) |\n|---|---:|---:|---:|\n");
  for (const fs::path& m : movies) {
    const std::string name = m.filename().string();
    const auto plain = results.find("ExtractSwf/" + name);
    const auto all = results.find("ExtractSwfAll/" + name);
    if (plain == results.end() || all == results.end()) continue;
    std::printf("| %s | %.1f | %.1f | %.3f |\n", name.c_str(), plain->second.cpu_ms, all->second.cpu_ms,
                all->second.cpu_ms / plain->second.cpu_ms);
  }
  for (const fs::path& m : movies) {
    std::string twin = m.filename().string();
    const auto at = twin.rfind(".zws.");
    if (at == std::string::npos) continue;
    twin.replace(at, 5, ".cws.");
    const auto find = [&](const std::string& what) { return results.find(what); };
    const auto zl = find("ExtractSwf/" + m.filename().string()), cl = find("ExtractSwf/" + twin);
    const auto zf = find("Floor/" + m.filename().string()), cf = find("Floor/" + twin);
    if (zl == results.end() || cl == results.end() || zf == results.end() || cf == results.end()) continue;
    const double allowed = cl->second.cpu_ms + zf->second.cpu_ms - cf->second.cpu_ms;
    std::printf("\n%s: ExtractSwf %.1f ms against %s %.1f ms plus LZMA's extra cost %.1f ms (floors %.1f and %.1f ms) "
                "= %.1f ms: ratio %.3f (target <= 1.2)\n",
                m.filename().c_str(), zl->second.cpu_ms, twin.c_str(), cl->second.cpu_ms,
                zf->second.cpu_ms - cf->second.cpu_ms, zf->second.cpu_ms, cf->second.cpu_ms, allowed,
                zl->second.cpu_ms / allowed);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> extra;
  Flags flags;
  try {
    flags = ParseFlags(argc, argv, extra);
  } catch (const std::exception&) {
    std::fprintf(stderr, "quarrimo_bench: bad --movie_mb or --seed\n");
    return 2;
  }
  std::vector<char*> args(argv, argv + argc);
  for (std::string& e : extra) args.push_back(e.data());
  int args_count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&args_count, args.data());
  if (benchmark::ReportUnrecognizedArguments(args_count, args.data())) return 2;

  fs::path dir;
  bool temporary = false;
  std::vector<fs::path> movies;
  try {
    temporary = flags.movies.empty();
    dir = temporary ? GenerateTemporaryMovies(flags) : fs::path(flags.movies);
    movies = FindMovies(dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarrimo_bench: %s\n", e.what());
    return 2;
  }
  if (movies.empty()) {
    std::fprintf(stderr, "quarrimo_bench: no .swf movies in %s\n", dir.c_str());
    return 2;
  }

  for (const fs::path& m : movies) {
    const std::uint64_t bytes = UncompressedSize(m);
    const std::string name = m.filename().string();
    benchmark::RegisterBenchmark(("Floor/" + name).c_str(), BM_Floor, m, bytes)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("ExtractSwf/" + name).c_str(), BM_ExtractSwf, m, bytes,
                                 quarrimo::ExtractMode::kDefault)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    if (flags.all_modes)
      benchmark::RegisterBenchmark(("ExtractSwfAll/" + name).c_str(), BM_ExtractSwf, m, bytes,
                                   quarrimo::ExtractMode::kAllMedia)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  }

  RatioReporter reporter(flags.color && ::isatty(STDOUT_FILENO));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(movies, reporter);
  benchmark::Shutdown();
  if (temporary) fs::remove_all(dir);
  return 0;
}
