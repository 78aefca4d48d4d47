#include "cli/batch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "cli/cli_front_end.h"
#include "cli/make_ahead.h"
#include "cli/movie_scan.h"
#include "cli/ordered_run.h"
#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "extract/messages.h"
#include "extract/shared_memory_budget.h"
#include "platform/file_io.h"
#include "platform/open_file.h"
#include "platform/utf8_path.h"
#include "swf/movie.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;

std::string WithSuffix(const std::string& name, int n) {
  const auto dot = name.rfind('.');
  const std::size_t stem = dot == std::string::npos || dot == 0 ? name.size() : dot;
  std::string numbered(name, 0, stem);
  numbered += '-';
  numbered += std::to_string(n);
  numbered.append(name, stem);
  return numbered;
}

// Each problem with its code for scripts to test, where it happened (null
// when it concerns the whole movie) and the text the user is shown.
nlohmann::json ProblemsJson(const CliFrontEnd& ui) {
  nlohmann::json problems = nlohmann::json::array();
  for (const Problem& p : ui.problems()) {
    nlohmann::json j = {
        {"code", ProblemCodeName(p.code)}, {"tag", nullptr}, {"offset", nullptr}, {"text", ProblemText(p, Reasons::kShown)}};
    if (p.tag) j["tag"] = *p.tag;
    if (p.offset) j["offset"] = *p.offset;
    problems.push_back(std::move(j));
  }
  return problems;
}

// One movie's listing and messages, made on any thread and printed in order.
struct MovieReport {
  std::string listing;
  std::vector<std::string> messages;  // as standard error shows them, without the path
  bool ok = false;
  bool saved_all = true;
  std::size_t items = 0;
  std::uint64_t bytes_written = 0;
};

// What the movie takes in memory while it is open, for its admission beside
// the others.
std::uint64_t MovieFootprint(const fs::path& movie) {
  std::error_code ec;
  const std::uint64_t size = fs::file_size(movie, ec);
  if (ec) return 0;
  std::uint8_t header[kSwfHeaderSize] = {};
  std::size_t got = 0;
  if (std::FILE* f = OpenFile(movie, "rb")) {
    got = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
  }
  return OpenMovieFootprint(ByteView(header, got), size);
}

// Opens the movie and lists (and saves) its items; nothing when its items
// outgrew what `share` could book beside the other movies in flight, since
// what it found then is not what it finds alone.
std::optional<MovieReport> ProcessMovie(const MovieInput& movie, const BatchOptions& options,
                                        SharedMemoryBudget::Share& share, std::ostream* bar) {
  Catalogue catalogue;
  CliFrontEnd ui(bar);
  SwfExtractor extractor(catalogue, ui, options.limits,
                         options.all_media ? ExtractMode::kAllMedia : ExtractMode::kDefault);
  extractor.ShareMemory(&share);
  MovieReport report;
  try {
    report.ok = extractor.ExtractSwf(movie.path);
  } catch (const std::exception& e) {
    ui.ShowError(e.what());
  }
  ui.EndProgress();
  if (share.NeedsToRunAlone()) return std::nullopt;

  std::optional<fs::path> dir = options.output_dir;
  if (dir && !movie.output.empty()) *dir /= movie.output;
  if (dir) {
    std::error_code ec;
    fs::create_directories(*dir, ec);
    if (ec) {
      ui.ShowError("Cannot create folder \"" + Utf8FromPath(*dir) + "\": " + ec.message());
      report.saved_all = false;
    }
  }

  std::ostringstream out;
  nlohmann::json items = nlohmann::json::array();
  std::set<std::string> used;
  std::size_t index = 0;
  bool failed_items = false;
  // Full mode's items are made on every processor while they are saved in
  // order, unless other movies keep the processors busy.
  std::optional<MakeAhead> make_ahead;
  if (dir && report.saved_all && options.make_threads > 1 &&
      std::any_of(catalogue.ResourceItems().begin(), catalogue.ResourceItems().end(),
                  [](const Item& item) { return item.bytes.Deferred(); }))
    make_ahead.emplace(catalogue.ResourceItems(), options.make_threads, 4 * std::size_t{options.make_threads});
  for (const Item& item : catalogue.ResourceItems()) {
    ++index;
    std::optional<fs::path> written;
    std::string note;
    // Bytes made from the movie's (full mode's pictures, sounds and videos)
    // are made when saved: a listing alone does not make them only to tell
    // their size. A video stream without frames is known to be empty.
    const std::optional<std::size_t> known = item.Saveable() ? item.bytes.KnownSize() : std::optional<std::size_t>(0);
    bool size_known = known.has_value();
    std::size_t size = known.value_or(0);
    if (!item.Saveable()) {
      note = "not saved: unknown format";
    } else if (item.bytes.Deferred() && known == 0u) {
      note = "not saved: empty";
    } else if (dir && report.saved_all) {
      // The items of an embedded movie go into its folder ("5/3a21.JPG").
      const fs::path target = *dir / PathFromUtf8(UniqueName(used, item.line));
      try {
        if (item.line.find('/') != std::string::npos) fs::create_directories(target.parent_path());
        // Made bytes are made now (or taken from the threads making them
        // ahead), saved and let go of: a movie's made items are never all in
        // memory at once.
        const Bytes made = !item.bytes.Deferred() ? Bytes()
                           : make_ahead           ? make_ahead->Take(index - 1)
                                                  : item.bytes.MakeWithoutKeeping();
        const std::vector<ByteView> made_pieces{ByteView(made)};
        const std::span<const ByteView> pieces = item.bytes.Deferred() ? made_pieces : item.bytes.Pieces();
        // As pieces: an item that lies in several places of the movie is
        // never joined here. Without --force the name is claimed as the file
        // is created, so a file that appears meanwhile is refused too
        // (FileExistsError).
        if (options.force)
          SaveFileAtomically(target, pieces);
        else
          SaveNewFileAtomically(target, pieces);
        written = target;
        size = item.bytes.Deferred() ? made.size() : item.bytes.Size();
        size_known = true;
        report.bytes_written += size;
      } catch (const ProblemError& e) {
        // A picture that cannot be made (damaged data found only now): this
        // item is lost, the others are still saved.
        ui.ReportSaveProblem(e.problem());
        failed_items = true;
      } catch (const std::exception& e) {
        ui.ShowError(e.what());
        report.saved_all = false;
      }
    }
    const std::string kind(item.Kind());
    if (options.json) {
      nlohmann::json j = {{"index", index}, {"line", item.line}, {"kind", kind}, {"size", nullptr}};
      if (size_known) j["size"] = size;
      if (written) j["file"] = Utf8FromPath(*written);
      items.push_back(std::move(j));
    } else {
      out << item.line << '\t' << (kind.empty() ? "-" : kind) << '\t';
      if (size_known)
        out << size;
      else
        out << '-';
      if (written) out << '\t' << Utf8FromPath(*written);
      if (!note.empty()) out << "\t(" << note << ')';
      out << '\n';
    }
  }
  report.items = index;

  if (failed_items) report.saved_all = false;
  const char* status = report.ok ? kStatusComplete : kStatusWrong;
  if (options.json) {
    nlohmann::json j = {{"path", Utf8FromPath(movie.path)}, {"ok", report.ok},          {"status", status},
                        {"items", std::move(items)},   {"messages", ui.messages()}, {"problems", ProblemsJson(ui)}};
    out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else {
    out << status << '\n';
  }
  report.listing = std::move(out).str();
  report.messages = ui.shown();
  return report;
}

// A movie admitted beside the others, or, when it needs more than it can
// have beside them, alone once they are done.
MovieReport AdmitAndProcess(const MovieInput& movie, const BatchOptions& options, SharedMemoryBudget& memory,
                            std::ostream* bar) {
  const std::uint64_t footprint = MovieFootprint(movie.path);
  {
    SharedMemoryBudget::Share share = memory.Admit(footprint);
    if (std::optional<MovieReport> report = ProcessMovie(movie, options, share, bar)) return std::move(*report);
  }
  SharedMemoryBudget::Share alone = memory.AdmitAlone(footprint);
  return *ProcessMovie(movie, options, alone, bar);
}

struct Totals {
  std::size_t movies = 0;
  std::size_t failed = 0;
  std::size_t items = 0;
  std::uint64_t bytes_written = 0;
};

std::string Summary(const Totals& t, double seconds) {
  char time[32];
  std::snprintf(time, sizeof time, "%.2f s", seconds);
  return std::to_string(t.movies) + (t.movies == 1 ? " movie, " : " movies, ") + std::to_string(t.items) +
         " items, " + std::to_string(t.bytes_written) + " bytes written, " + std::to_string(t.failed) + " failed, " +
         time;
}

}  // namespace

std::string UniqueName(std::set<std::string>& used, const std::string& name) {
  std::string candidate = name;
  for (int n = 2; used.count(candidate) != 0; ++n) candidate = WithSuffix(name, n);
  used.insert(candidate);
  return candidate;
}

int RunBatch(const std::vector<fs::path>& arguments, const BatchOptions& options, std::ostream& out,
             std::ostream& err) {
  const auto start = std::chrono::steady_clock::now();
  const ScannedMovies scanned = ScanMovies(arguments);
  const std::vector<MovieInput>& movies = scanned.movies;
  for (const std::string& problem : scanned.problems) err << problem << '\n';
  int status = scanned.problems.empty() ? 0 : 1;

  // One movie shows how far its walk is; several show how many are done.
  std::ostream* bar = options.progress ? &err : nullptr;
  const bool several = movies.size() > 1;
  ProgressBar count_bar(several ? bar : nullptr);
  const auto draw_count = [&](std::size_t done) {
    count_bar.Draw(done, movies.size(), std::to_string(done) + "/" + std::to_string(movies.size()) + " movies");
  };
  draw_count(0);

  SharedMemoryBudget memory(options.limits, several ? options.jobs : 1);
  BatchOptions run = options;
  if (run.make_threads == 0)
    run.make_threads = several && options.jobs > 1 ? 1 : std::max(1u, std::thread::hardware_concurrency());
  Totals totals;
  RunInOrder<MovieReport>(
      movies.size(), options.jobs,
      [&](std::size_t i) { return AdmitAndProcess(movies[i], run, memory, several ? nullptr : bar); },
      [&](std::size_t i, MovieReport report) {
        count_bar.Clear();
        for (const std::string& text : report.messages) err << Utf8FromPath(movies[i].path) << ": " << text << '\n';
        out << report.listing;
        out.flush();
        ++totals.movies;
        totals.items += report.items;
        totals.bytes_written += report.bytes_written;
        if (!report.ok || !report.saved_all) {
          ++totals.failed;
          status = 1;
        }
        draw_count(i + 1);
      });
  count_bar.Clear();

  if (scanned.any_folder || several) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    err << "quarrimo-extract: " << Summary(totals, seconds) << '\n';
  }
  err.flush();
  return status;
}

int RunBatch(const std::vector<fs::path>& arguments, const BatchOptions& options, std::ostream& out) {
  return RunBatch(arguments, options, out, std::cerr);
}

}  // namespace quarrimo
