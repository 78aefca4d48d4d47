// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/extractor.h"

#include <cstdio>
#include <functional>
#include <string>
#include <system_error>
#include <utility>

#include "codec/sniff.h"
#include "extract/tag_walker.h"
#include "extract/walk_state.h"
#include "platform/cancellation.h"
#include "platform/file_io.h"
#include "platform/open_file.h"

namespace quarrimo {
namespace {

// Read once more before giving up: the file may be in the middle of being
// written.
std::optional<MovieBytes> ReadMovieFile(const std::filesystem::path& path, std::string& reason) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      return ReadWholeMovie(path);
    } catch (const FileError& e) {
      reason = e.reason().empty() ? e.what() : e.reason();
    }
  }
  return std::nullopt;
}

// The first bytes of a file (its header, as far as it goes), and its size;
// nothing when it cannot be asked, which reading it will then report.
struct FileStart {
  std::uint64_t size = 0;
  std::uint8_t bytes[kSwfHeaderSize] = {};
  std::size_t got = 0;
};

std::optional<FileStart> StartOf(const std::filesystem::path& path) {
  std::error_code ec;
  FileStart start;
  start.size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  std::FILE* f = OpenFile(path, "rb");
  if (f == nullptr) return std::nullopt;
  start.got = std::fread(start.bytes, 1, sizeof start.bytes, f);
  std::fclose(f);
  return start;
}

// How every movie of an open is opened, the movie itself and those embedded
// in it: the versions its mode reads, what LZMA may take, and what its body
// may take of the budget (`admit_body`).
OpenOptions MovieOpenOptions(ExtractMode mode, const Limits& limits,
                             std::function<std::optional<Problem>(std::uint64_t)> admit_body) {
  OpenOptions options;
  options.first_version = FirstVersion(mode);
  options.lzma_memory = limits.lzma_memory;
  options.admit_body = std::move(admit_body);
  return options;
}

// TagContext::WalkEmbeddedMovie: the movie that binary data `id` holds,
// opened within what is left of the open's budget and walked as the movie
// itself is, its lines under "<id>/".
void WalkEmbeddedMovie(TagContext& parent, std::uint16_t id, ByteView data) {
  if (parent.movie_depth >= parent.limits.embedded_movie_depth)
    throw ProblemError(LimitCode::kNestedTooDeep,
                       {.depth = static_cast<std::uint64_t>(parent.limits.embedded_movie_depth)});
  if (parent.open.embedded_movies >= parent.limits.embedded_movies)
    parent.Stop(Problem(LimitCode::kTooManyEmbeddedMovies, {.most = parent.limits.embedded_movies}));
  ++parent.open.embedded_movies;
  const std::string prefix = parent.line_prefix + std::to_string(id) + "/";
  // A body that could not fit what is left is not inflated: this movie is
  // skipped, as an item that does not fit is.
  const OpenOptions options =
      MovieOpenOptions(parent.open.mode, parent.limits, [&](std::uint64_t bound) -> std::optional<Problem> {
        try {
          parent.open.memory.Require(0, bound, id);
        } catch (const ProblemError& e) {
          return e.problem();
        }
        return std::nullopt;
      });
  OpenedMovie movie = OpenMovie(MovieBytes(data.begin(), data.end()), options);
  if (movie.refusal) {
    movie.refusal->movie = prefix;
    throw ProblemError(std::move(*movie.refusal));
  }
  // The embedded movie stays in memory while its items point into it.
  parent.open.memory.Require(movie.data->size(), 0, id);
  WalkState state;
  TagContext ctx(parent.open, state, ByteView(*movie.data), movie.data, prefix, parent.movie_depth + 1);
  ctx.header = *movie.header;
  if (movie.damage) ctx.Report(std::move(*movie.damage));
  WalkMovieTags(ctx, movie.first_tag);
}

}  // namespace

bool SwfExtractor::ExtractSwf(const std::filesystem::path& path) {
  const CancelScope cancel([this] { return ui_.KeepGoing(); });
  catalogue_.Reset();
  ui_.ClearList();
  problems_.clear();
  header_.reset();
  if (RefusedFromItsSize(path)) return Finish(false);
  std::string reason;
  std::optional<MovieBytes> file = ReadMovieFile(path, reason);
  if (!file) {
    problems_.push_back(Problem(SystemCode::kFileUnreadable, {}, reason));
    return Finish(false);
  }
  return AcceptMovie(std::move(*file));
}

bool SwfExtractor::ExtractSwfFromBytes(ByteView file) {
  const CancelScope cancel([this] { return ui_.KeepGoing(); });
  catalogue_.Reset();
  ui_.ClearList();
  problems_.clear();
  header_.reset();
  return AcceptMovie(MovieBytes(file.begin(), file.end()));
}

bool SwfExtractor::RefusedFromItsSize(const std::filesystem::path& path) {
  const std::optional<FileStart> start = StartOf(path);
  if (!start || start->got < kSwfHeaderSize) return false;
  const ByteView header(start->bytes, start->got);
  // A plain movie is its file: one that could not fit the budget is refused
  // from its size, as it would be once read, without reading it. Whatever
  // else its header would refuse it for comes first, as it would then.
  if (header[3] < FirstVersion(mode_) || SwfSignature(header) != SwfCompression::kNone) return false;
  MemoryBudget memory(limits_, share_);
  if (memory.Fits(start->size)) return false;
  file_length_ = LoadLe32(header.data() + 4);
  problems_.push_back(Problem(LimitCode::kMovieTooLarge, {.needed = start->size, .most = memory.Limit().value_or(0)}));
  return true;
}

bool SwfExtractor::AcceptMovie(MovieBytes file) {
  // One budget for all the movie takes, its body first: a compressed body
  // that could not fit is refused before it is inflated.
  MemoryBudget memory(limits_, share_);
  const OpenOptions options = MovieOpenOptions(mode_, limits_, [&memory](std::uint64_t bound) -> std::optional<Problem> {
    if (memory.Fits(bound)) return std::nullopt;
    return Problem(LimitCode::kMovieTooLarge, {.needed = bound, .most = memory.Limit().value_or(0)});
  });
  OpenedMovie movie;
  try {
    movie = OpenMovie(std::move(file), options);
  } catch (const WorkCancelled&) {
    // Cancelled while its body was inflated or decoded: nothing was found.
    file_length_ = 0;
    problems_.push_back(Problem(LimitCode::kCancelled));
    return Finish(false);
  }
  file_length_ = movie.file_length;
  if (movie.refusal) {
    problems_.push_back(std::move(*movie.refusal));
    return Finish(false);
  }
  if (movie.damage) problems_.push_back(std::move(*movie.damage));
  // A plain movie is its body as it was read: one that does not fit is not
  // walked, as a compressed one would not have been inflated.
  if (!memory.Fits(movie.data->size())) {
    problems_.push_back(
        Problem(LimitCode::kMovieTooLarge, {.needed = movie.data->size(), .most = memory.Limit().value_or(0)}));
    return Finish(false);
  }
  header_ = movie.header;
  memory.BookOwn(movie.data->size());
  return Finish(WalkTags(movie, std::move(memory)));
}

bool SwfExtractor::WalkTags(const OpenedMovie& movie, MemoryBudget memory) {
  OpenContext open(limits_, mode_, catalogue_, ui_, problems_, share_);
  open.memory = std::move(memory);
  open.list_only = list_only_;
  open.families = families_;
  open.scale = scale_;
  if (mode_ == ExtractMode::kAllMedia) open.frames = frames_;
  open.walk_embedded = WalkEmbeddedMovie;
  {
    WalkState state;
    TagContext ctx(open, state, ByteView(*movie.data), movie.data);
    ctx.header = *movie.header;
    try {
      WalkMovieTags(ctx, movie.first_tag, {&ui_, file_length_});
    } catch (const WorkCancelled&) {
      // Between the tags' own handlers (each of which ends the open itself).
      if (!open.stopped) open.Halt(Problem(LimitCode::kCancelled));
    }
  }
  open.AddFolds();
  // The items keep what they point into; the movie goes now unless they
  // take enough of it to be worth keeping.
  catalogue_.KeepSourceOnlyIfWorthIt();
  ui_.SetProgress(0);
  return true;
}

bool SwfExtractor::Finish(bool result) {
  if (!problems_.empty()) ui_.ReportProblems(problems_);
  return result;
}

}  // namespace quarrimo
