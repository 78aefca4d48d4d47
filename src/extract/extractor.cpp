#include "extract/extractor.h"

#include <utility>

#include "extract/tag_walker.h"
#include "platform/file_io.h"
#include "swf/movie.h"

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

}  // namespace

bool SwfExtractor::ExtractSwf(const std::filesystem::path& path) {
  catalogue_.Reset();
  ui_.ClearList();
  problems_.clear();
  std::string reason;
  std::optional<MovieBytes> file = ReadMovieFile(path, reason);
  if (!file) {
    problems_.push_back(Problem(ProblemCode::kFileUnreadable, {}, reason));
    return Finish(false);
  }
  return AcceptMovie(std::move(*file));
}

bool SwfExtractor::ExtractSwfFromBytes(ByteView file) {
  catalogue_.Reset();
  ui_.ClearList();
  problems_.clear();
  return AcceptMovie(MovieBytes(file.begin(), file.end()));
}

bool SwfExtractor::AcceptMovie(MovieBytes file) {
  FSwfData.reset();
  // One budget for all the movie takes, its body first: a compressed body
  // that could not fit is refused before it is inflated.
  MemoryBudget memory(limits_, share_);
  OpenOptions options;
  options.first_version = FirstVersion(mode_);
  options.lzma_memory = limits_.lzma_memory;
  options.admit_body = [&memory](std::uint64_t bound) -> std::optional<Problem> {
    if (memory.Fits(bound)) return std::nullopt;
    return Problem(ProblemCode::kMovieTooLarge, {.needed = bound, .most = memory.Limit().value_or(0)});
  };
  OpenedMovie movie = OpenMovie(std::move(file), options);
  FSwfSize = movie.file_length;
  if (movie.refusal) {
    problems_.push_back(std::move(*movie.refusal));
    return Finish(false);
  }
  if (movie.damage) problems_.push_back(std::move(*movie.damage));
  // A plain movie is its body as it was read: one that does not fit is not
  // walked, as a compressed one would not have been inflated.
  if (!memory.Fits(movie.data->size())) {
    problems_.push_back(
        Problem(ProblemCode::kMovieTooLarge, {.needed = movie.data->size(), .most = memory.Limit().value_or(0)}));
    return Finish(false);
  }
  FSwfData = std::move(movie.data);
  memory.BookOwn(FSwfData->size());
  return Finish(WalkTags(movie.first_tag, std::move(memory)));
}

bool SwfExtractor::Finish(bool result) {
  if (!problems_.empty()) ui_.ReportProblems(problems_);
  return result;
}

}  // namespace quarrimo
