// SPDX-License-Identifier: GPL-3.0-or-later
#include "swf/movie.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "codec/inflate.h"
#include "codec/lzma.h"
#include "codec/sniff.h"
#include "swf/basic_records.h"
#include "swf/bit_reader.h"

namespace quarrimo {
namespace {

// A buffer holding the movie's header, which the body is inflated after.
// (Copied by hand: GCC 12 at -O3 misreads a range copy of a vector with this
// allocator as an overflow.)
MovieBytes HeaderOf(const MovieBytes& file) {
  MovieBytes header(kSwfHeaderSize);
  std::memcpy(header.data(), file.data(), kSwfHeaderSize);
  return header;
}

// A ZWS movie's compressed length (4 bytes) and LZMA properties (5 bytes).
constexpr std::size_t kZwsFieldsSize = 9;

OpenedMovie Refuse(OpenedMovie movie, ProblemCode code, ProblemFigures figures = {}) {
  movie.refusal = Problem(code, figures);
  return movie;
}

}  // namespace

std::uint32_t RectBytes(std::uint8_t first_byte) {
  const std::uint32_t nbits = first_byte >> 3;
  const std::uint32_t bits = 4 * nbits + 5;
  return (bits + 7) / 8;
}

std::uint32_t FirstTagOffset(std::uint8_t rect_first_byte) { return 12 + RectBytes(rect_first_byte); }

TwipsRect ReadRect(ByteView data, std::size_t* used) {
  BitReader bits(data);
  const TwipsRect r = ReadRect(bits);
  if (used != nullptr) *used = bits.BytesUsed();
  return r;
}

std::uint64_t OpenMovieFootprint(ByteView first_bytes, std::uint64_t file_size) {
  if (first_bytes.size() < kSwfHeaderSize || SwfSignature(first_bytes).value_or(SwfCompression::kNone) == SwfCompression::kNone) return file_size;
  return file_size + LoadLe32(first_bytes.data() + 4);
}

OpenedMovie OpenMovie(MovieBytes file, const OpenOptions& options) {
  OpenedMovie movie;
  movie.file_length = static_cast<std::uint32_t>(std::min<std::size_t>(file.size(), UINT32_MAX));

  if (file.size() >= 4 && file[3] < options.first_version)
    return Refuse(std::move(movie), ReadCode::kVersionUnsupported, {.version = file[3]});
  if (file.size() < kSwfHeaderSize) return Refuse(std::move(movie), ReadCode::kNotSwf);
  const std::uint32_t file_length = LoadLe32(file.data() + 4);
  movie.file_length = file_length;

  const std::optional<SwfCompression> signature = SwfSignature(file);
  if (!signature) return Refuse(std::move(movie), ReadCode::kNotSwf);
  const bool compressed = signature == SwfCompression::kZlib;
  const bool lzma = signature == SwfCompression::kLzma;

  if (lzma) {
    if (file_length < kSwfHeaderSize || file.size() < kSwfHeaderSize + kZwsFieldsSize)
      return Refuse(std::move(movie), ReadCode::kNotSwf);
    if (options.admit_body)
      if (std::optional<Problem> refused = options.admit_body(file_length)) {
        movie.refusal = std::move(refused);
        return movie;
      }
    // The compressed length at byte 8 is not needed: the data runs to the
    // end of the file, and the decoder stops at FileLength.
    MovieBytes inflated = HeaderOf(file);
    const ByteView rest = ByteView(file).subspan(kSwfHeaderSize + kZwsFieldsSize);
    const std::span<const std::uint8_t, 5> properties(file.data() + kSwfHeaderSize + 4, 5);
    const LzmaResult r =
        LzmaDecodeAppend(properties, rest, file_length - kSwfHeaderSize, options.lzma_memory, inflated);
    if (r.damaged())
      movie.damage = Problem(ReadCode::kCompressedBodyDamaged, {}, "lzma: " + r.message);
    // Properties the decoder refuses (or a dictionary beyond its memory) yield
    // nothing: a damaged movie, said as one, not a file of another kind.
    if (r.damaged() && r.produced == 0) {
      movie.refusal = std::move(movie.damage);
      movie.damage.reset();
      return movie;
    }
    file = std::move(inflated);
  } else if (compressed) {
    if (file_length < kSwfHeaderSize) return Refuse(std::move(movie), ReadCode::kNotSwf);
    // The compressed stream must live apart from the buffer it inflates into.
    const ByteView body = ByteView(file).subspan(kSwfHeaderSize);
    if (options.admit_body)
      if (std::optional<Problem> refused = options.admit_body(
              kSwfHeaderSize + std::min<std::uint64_t>(file_length - kSwfHeaderSize, MaxInflatedSize(body.size())))) {
        movie.refusal = std::move(refused);
        return movie;
      }
    MovieBytes inflated = HeaderOf(file);
    const InflateResult r = InflateAppend(body, file_length - kSwfHeaderSize, inflated);
    if (r.damaged())
      movie.damage = Problem(ReadCode::kCompressedBodyDamaged, {}, "zlib: " + r.message);
    file = std::move(inflated);
  }

  if (file.size() <= kSwfHeaderSize) return Refuse(std::move(movie), ReadCode::kNotSwf);
  const std::uint32_t first = FirstTagOffset(file[kSwfHeaderSize]);
  if (file.size() < first) return Refuse(std::move(movie), ReadCode::kNotSwf);
  movie.first_tag = first;
  // The RECT, the frame rate and the frame count fit: the first tag follows them.
  const ByteView rest = ByteView(file).subspan(kSwfHeaderSize);
  std::size_t rect_bytes = 0;
  MovieHeader header;
  header.version = file[3];
  header.compression = *signature;
  header.file_length = file_length;
  header.stage = ReadRect(rest, &rect_bytes);
  header.frame_rate_8_8 = LoadLe16(rest.data() + rect_bytes);
  header.frame_count = LoadLe16(rest.data() + rect_bytes + 2);
  movie.header = header;
  movie.data = std::make_shared<MovieBytes>(std::move(file));
  return movie;
}

}  // namespace quarrimo
