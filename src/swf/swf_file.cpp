#include "swf/swf_file.h"

#include <algorithm>
#include <cstring>

#include "extract/catalogue.h"
#include "platform/file_io.h"
#include "platform/inflate.h"
#include "swf/front_end.h"
#include "swf/messages.h"

namespace quarrimo {
namespace {

constexpr std::size_t kHeaderSize = 8;  // signature, version, FileLength

bool ReadMovieFile(const std::filesystem::path& path, MovieBytes& out) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      out = ReadWholeMovie(path);
      return true;
    } catch (const FileError&) {
      // tried once more, then reported as a file-access error
    }
  }
  return false;
}

}  // namespace

std::uint32_t RectBytes(std::uint8_t first_byte) {
  const std::uint32_t nbits = first_byte >> 3;
  const std::uint32_t bits = 4 * nbits + 5;
  return (bits + 7) / 8;
}

std::uint32_t FirstTagOffset(std::uint8_t rect_first_byte) { return 12 + RectBytes(rect_first_byte); }

bool SwfExtractor::ExtractSwf(const std::filesystem::path& path) {
  catalogue_.Reset();
  ui_.ClearList();
  MovieBytes file;
  if (!ReadMovieFile(path, file)) {
    ui_.ShowMessage(kFileAccessError);
    return false;
  }
  return AcceptMovie(std::move(file));
}

bool SwfExtractor::ExtractSwfFromBytes(ByteView file) {
  catalogue_.Reset();
  ui_.ClearList();
  return AcceptMovie(MovieBytes(file.begin(), file.end()));
}

bool SwfExtractor::AcceptMovie(MovieBytes file) {
  FSwfData.reset();
  FSwfSize = static_cast<std::uint32_t>(std::min<std::size_t>(file.size(), UINT32_MAX));
  inflate_damage_.clear();

  auto reject = [this](bool version) {
    if (version)
      ui_.ShowMessage(VersionMessage());
    else
      ui_.ShowMessageBox(kNotSwfFile, kMessageCaption);
    return false;
  };

  // The version is checked before the signature, so any file whose fourth
  // byte is below 5 gets the version message, SWF or not.
  if (file.size() >= 4 && file[3] < 5) return reject(true);
  if (file.size() < kHeaderSize) return reject(false);
  const std::uint32_t file_length = LoadU32(file, 4);
  FSwfSize = file_length;

  const bool plain = std::memcmp(file.data(), "FWS", 3) == 0;
  const bool compressed = std::memcmp(file.data(), "CWS", 3) == 0;
  if (!plain && !compressed) return reject(false);

  if (compressed) {
    if (file_length < kHeaderSize) return reject(false);
    // The compressed stream must live apart from the buffer it inflates into.
    MovieBytes movie;
    const ByteView body = ByteView(file).subspan(kHeaderSize);
    movie.reserve(kHeaderSize);
    movie.assign(file.begin(), file.begin() + kHeaderSize);
    const InflateResult r = InflateAppend(body, file_length - kHeaderSize, movie);
    if (r.damaged()) inflate_damage_ = "zlib: " + r.message;
    file = std::move(movie);
  }

  if (file.size() <= kHeaderSize) return reject(false);
  const std::uint32_t first = FirstTagOffset(file[kHeaderSize]);
  if (file.size() < first) return reject(false);
  // Shared: the items point into the movie rather than copy their bytes.
  FSwfData = std::make_shared<MovieBytes>(std::move(file));
  return WalkTags(first);
}

}  // namespace quarrimo
