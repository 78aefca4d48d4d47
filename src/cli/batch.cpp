// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/batch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <utility>

#include "cli/cli_front_end.h"
#include "cli/listing.h"
#include "cli/make_ahead.h"
#include "cli/movie_scan.h"
#include "cli/ordered_run.h"
#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "extract/item_files.h"
#include "extract/messages.h"
#include "extract/shared_memory_budget.h"
#include "platform/file_io.h"
#include "platform/memory.h"
#include "platform/open_file.h"
#include "platform/utf8_path.h"
#include "swf/movie.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;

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

// Opens the movie and walks its tags into `catalogue`; false when it could
// not be read.
bool Extract(const MovieInput& movie, const BatchOptions& options, SharedMemoryBudget::Share& share,
             Catalogue& catalogue, CliFrontEnd& ui, std::optional<MovieHeader>& header) {
  SwfExtractor extractor(catalogue, ui, options.limits,
                         options.all_media ? ExtractMode::kAllMedia : ExtractMode::kDefault);
  extractor.ShareMemory(&share);
  extractor.SetListOnly(!options.output_dir);
  extractor.SetFamilies(options.families);
  extractor.SetScale(options.scale);
  extractor.SetFrames(options.frames);
  bool ok = false;
  try {
    ok = extractor.ExtractSwf(movie.path);
    header = extractor.Header();
  } catch (const std::bad_alloc&) {
    // The system had no more to give: what was found is still listed.
    ui.ReportSaveProblem(Problem(LimitCode::kOutOfMemory));
  } catch (const std::exception& e) {
    ui.ShowError(e.what());
  }
  ui.EndProgress();
  return ok;
}

// The movie's output folder, made, opened from -o down without following a
// link; nothing without -o, or when the folder cannot be made (said, and the
// items are then only listed).
std::optional<ItemFolder> OutputFolder(const MovieInput& movie, const BatchOptions& options, CliFrontEnd& ui) {
  if (!options.output_dir) return std::nullopt;
  try {
    return ItemFolder(SaveFolder::Make(*options.output_dir).Below(movie.output));
  } catch (const FolderIsLinkError& e) {
    Problem problem(SaveCode::kFolderIsLink);
    problem.file = Utf8FromPath(e.folder());
    ui.ReportSaveProblem(problem);
  } catch (const FileError& e) {
    fs::path folder = *options.output_dir;
    if (!movie.output.empty()) folder /= movie.output;
    ui.ReportSaveProblem(SaveProblem(folder, e.failure(), e.reason().empty() ? e.what() : e.reason()));
  }
  return std::nullopt;
}

// What the items made ahead of their saving may take at once: the movie's
// memory limit, as its walk has it.
std::uint64_t MakingMemory(const Limits& limits) {
  if (limits.memory) return *limits.memory;
  return UnsetMemoryLimit(0).value_or(limits.ask_system_above);
}

// Where one movie's items are saved, in order. Full mode's items are made on
// `make_threads` threads ahead of their saving, as many at once as the
// memory limit allows; the saving thread only writes them.
struct Saving {
  Saving(ItemFolder into, const std::vector<Item>& items, unsigned make_threads, const Limits& limits,
         std::uint64_t most_output)
      : folder(std::move(into)), most(most_output) {
    if (make_threads > 1 &&
        std::any_of(items.begin(), items.end(), [](const Item& item) { return item.bytes.Deferred(); }))
      make_ahead.emplace(items, make_threads, 4 * std::size_t{make_threads}, MakingMemory(limits),
                         limits.item_making_ms);
  }

  // What the item's `size` bytes would bring the movie's files to, refused
  // past what they may take (Limits::OutputCap).
  void Reserve(std::uint64_t size) const {
    if (size > most || written > most - size)
      throw ProblemError(LimitCode::kOutputLimitReached, {.needed = written + size, .most = most});
  }

  ItemFolder folder;
  ItemFiles names;  // the items' files in the folder
  std::optional<MakeAhead> make_ahead;
  std::uint64_t written = 0;  // bytes of the movie's files
  std::uint64_t most;
  bool stopped = false;     // a save failed past one item: the rest are not tried
  bool items_lost = false;  // an item could not be made
};

// The item as listed before saving. Bytes made from the movie's (full
// mode's pictures, sounds and videos) are made when saved: a listing alone
// does not make them only to tell their size. A video stream without frames
// is known to be empty.
ListedItem Listed(const Item& item, std::size_t index) {
  ListedItem listed{.index = index, .item = item, .size = std::nullopt, .file = std::nullopt, .note = {}};
  listed.size = item.Saveable() ? item.bytes.KnownSize() : std::optional<std::size_t>(0);
  if (!item.Saveable()) {
    const ItemFamily family = FamilyOf(item);
    listed.note = family == ItemFamily::kFonts   ? "not saved: no outlines"
                  : family == ItemFamily::kTexts ? "not saved: no text"
                                                 : "not saved: unknown format";
  }
  else if (item.bytes.Deferred() && listed.size == 0u)
    listed.note = "not saved: empty";
  return listed;
}

// Saves the listed item under its name in the folder (the items of an
// embedded movie go into its subfolder, "5/3a21.JPG"). Returns the bytes
// written.
std::uint64_t SaveItem(ListedItem& listed, Saving& saving, const BatchOptions& options, CliFrontEnd& ui) {
  const Item& item = listed.item;
  const std::string name = saving.names.NameFor(item.line);
  try {
    // Made bytes are made now (or taken from the threads making them ahead),
    // saved and let go of: a movie's made items are never all in memory at
    // once. As pieces: an item that lies in several places of the movie is
    // never joined here. A size known beforehand is weighed against the
    // movie's output before anything is made.
    Bytes made;
    std::vector<ByteView> made_pieces;
    std::vector<Problem> notices;  // what the saved item lacks
    const SavedItem saved = saving.folder.Save(name, options.existing, [&]() -> std::span<const ByteView> {
      if (const std::optional<std::size_t> size = item.bytes.KnownSize()) saving.Reserve(*size);
      if (!item.bytes.Deferred()) return item.bytes.Pieces();
      made = saving.make_ahead ? saving.make_ahead->Take(listed.index - 1, notices)
                               : MakeWithin(item.bytes, options.limits.item_making_ms, &notices);
      saving.Reserve(made.size());
      made_pieces.assign(1, ByteView(made));
      return made_pieces;
    });
    if (saved == SavedItem::kSkipped) return 0;
    for (const Problem& notice : notices) ui.ReportSaveProblem(notice);
    listed.file = saving.folder.path() / PathFromUtf8(name);
    listed.size = item.bytes.Deferred() ? made.size() : item.bytes.Size();
    saving.written += *listed.size;
    return *listed.size;
  } catch (ProblemError& e) {
    // A picture that cannot be made (damaged data found only now), a name
    // that is taken or a file that cannot be written: this item is lost, the
    // others are still saved, unless nothing more can be written there or
    // the movie's output limit is reached.
    Problem& problem = e.problem();
    if (problem.code.As<SaveCode>() || problem.code == LimitCode::kItemTooSlow)
      problem.AtTag(item.origin.tag).AtOffset(item.origin.offset).Of(item.origin.character);
    if (problem.code == LimitCode::kOutputLimitReached) saving.stopped = true;
    ui.ReportSaveProblem(problem);
    saving.items_lost = true;
    if (EndsSaving(problem)) saving.stopped = true;
  } catch (const std::bad_alloc&) {
    // The system refused what making this item took (its cost was within
    // the budget, the system had less): this item alone is lost.
    ui.ReportSaveProblem(
        Problem(LimitCode::kOutOfMemory).AtTag(item.origin.tag).AtOffset(item.origin.offset).Of(item.origin.character));
    saving.items_lost = true;
  } catch (const std::exception& e) {
    ui.ShowError(e.what());
    saving.stopped = true;
  }
  return 0;
}

// Opens the movie and lists (and saves) its items; nothing when its items
// outgrew what `share` could book beside the other movies in flight, since
// what it found then is not what it finds alone.
std::optional<MovieReport> ProcessMovie(const MovieInput& movie, const BatchOptions& options,
                                        SharedMemoryBudget::Share& share, std::ostream* bar) {
  Catalogue catalogue;
  CliFrontEnd ui(bar, options.limits);
  MovieReport report;
  std::optional<MovieHeader> header;
  report.ok = Extract(movie, options, share, catalogue, ui, header);
  if (share.NeedsToRunAlone()) return std::nullopt;

  const std::vector<Item>& items = catalogue.ResourceItems();
  std::optional<Saving> saving;
  if (std::optional<ItemFolder> folder = OutputFolder(movie, options, ui)) {
    std::error_code ec;
    const std::uint64_t movie_bytes = fs::file_size(movie.path, ec);
    saving.emplace(std::move(*folder), items, options.make_threads, options.limits,
                   options.limits.OutputCap(ec ? 0 : movie_bytes));
  } else {
    report.saved_all = !options.output_dir;
  }
  nlohmann::json json_items = nlohmann::json::array();
  for (const Item& item : items) {
    ListedItem listed = Listed(item, ++report.items);
    if (saving && !saving->stopped && listed.note.empty())
      report.bytes_written += SaveItem(listed, *saving, options, ui);
    if (options.json)
      json_items.push_back(ItemJson(listed));
    else
      report.listing += ItemText(listed);
  }
  ui.EndSaving();
  if (saving && (saving->stopped || saving->items_lost)) report.saved_all = false;
  report.listing += options.json ? MovieJsonLine(movie.path, report.ok, header, std::move(json_items), ui)
                                 : std::string(report.ok ? kStatusComplete : kStatusWrong) + '\n';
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

// What went wrong, as a problem of the whole movie.
Problem FailureProblem(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return Problem(LimitCode::kOutOfMemory);
  } catch (const ProblemError& e) {
    return e.problem();
  } catch (const std::exception& e) {
    return Problem(SystemCode::kUnexpected, {}, e.what());
  } catch (...) {
    return Problem(SystemCode::kUnexpected);
  }
}

// The report of a movie whose processing failed outright (the system out of
// memory, anything else that escaped): what it had made is gone with the
// failure, and its output says so, with the problem, for this movie alone.
MovieReport FailedMovie(const MovieInput& movie, const BatchOptions& options, std::exception_ptr failure) {
  MovieReport report;
  try {
    CliFrontEnd ui(nullptr);
    ui.ReportSaveProblem(FailureProblem(failure));
    report.saved_all = !options.output_dir;
    report.listing = options.json ? MovieJsonLine(movie.path, false, std::nullopt, nlohmann::json::array(), ui)
                                  : std::string(kStatusWrong) + '\n';
    report.messages = ui.shown();
  } catch (...) {
    // Too little memory even for that: the status says it all.
    report.listing.clear();
  }
  return report;
}

// The movie processed, or its failure reported: nothing a movie does ends
// the batch.
MovieReport ProcessOrFail(const MovieInput& movie, const BatchOptions& options, SharedMemoryBudget& memory,
                          std::ostream* bar) noexcept {
  try {
    return AdmitAndProcess(movie, options, memory, bar);
  } catch (...) {
    return FailedMovie(movie, options, std::current_exception());
  }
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

std::optional<ItemFamilies> ParseKinds(const std::string& list) {
  ItemFamilies families;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string_view name = std::string_view(list).substr(start, comma - start);
    if (name == "all") {
      families.set();
    } else if (const std::optional<ItemFamily> family = FamilyNamed(name)) {
      families.set(static_cast<std::size_t>(*family));
    } else {
      return std::nullopt;
    }
    start = comma + 1;
  }
  return families;
}

int RunBatch(const std::vector<fs::path>& arguments, const BatchOptions& options, std::ostream& out,
             std::ostream& err) {
  const auto start = std::chrono::steady_clock::now();
  const ScannedMovies scanned = ScanMovies(arguments, options.limits, options.output_dir);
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
  // -j N is the processors to use: N movies at once, one thread each, or
  // one movie's items (a long movie's frames) made N at once.
  if (run.make_threads == 0) run.make_threads = several ? 1 : std::max(1u, options.jobs);
  Totals totals;
  RunInOrder<MovieReport>(
      movies.size(), options.jobs,
      [&](std::size_t i) { return ProcessOrFail(movies[i], run, memory, several ? nullptr : bar); },
      [&](std::size_t i, MovieReport report) noexcept {
        ++totals.movies;
        totals.items += report.items;
        totals.bytes_written += report.bytes_written;
        if (!report.ok || !report.saved_all) {
          ++totals.failed;
          status = 1;
        }
        try {
          count_bar.Clear();
          for (const std::string& text : report.messages) err << ShownPath(movies[i].path) << ": " << text << '\n';
          out << report.listing;
          out.flush();
          draw_count(i + 1);
        } catch (...) {
          // Printing this movie failed (memory); the others are still printed.
          err << "quarrimo-extract: the output of a movie could not be printed\n";
        }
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
