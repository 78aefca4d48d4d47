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
  OpenOptions options;
  options.first_version = FirstVersion(mode_);
  options.lzma_memory = limits_.lzma_memory;
  OpenedMovie movie = OpenMovie(std::move(file), options);
  FSwfSize = movie.file_length;
  if (movie.refusal) {
    problems_.push_back(std::move(*movie.refusal));
    return Finish(false);
  }
  if (movie.damage) problems_.push_back(std::move(*movie.damage));
  FSwfData = std::move(movie.data);
  return Finish(WalkTags(movie.first_tag));
}

bool SwfExtractor::Finish(bool result) {
  if (!problems_.empty()) ui_.ReportProblems(problems_);
  return result;
}

}  // namespace quarrimo
