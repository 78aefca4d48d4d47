#pragma once
// What can go wrong with a movie, as values: a code, where it happened (tag
// code, offset, character id) and the figures a message quotes. The reader
// and the handlers raise them; each front end turns them into words
// (extract/messages.h gives the user's texts), so no sentence is built deep
// inside the code that found the fault and tests can ask for the code.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarrimo {

enum class ProblemCode : std::uint8_t {
  // The movie is not read at all.
  kFileUnreadable,      // detail: the operating system's reason
  kVersionUnsupported,  // figures: the version byte
  kNotSwf,
  // The movie breaks off; everything before the damage is listed.
  kCompressedBodyDamaged,  // detail: the decompressor's own words
  kMovieBrokenOff,         // offset: where the next tag header should have been
  kTagPastEnd,             // figures: the tag's claimed length
  // One tag cannot be read; it is skipped and the walk goes on.
  kTagTruncated,         // figures: offset within the body, bytes needed, bytes left
  kJpegNoScan,           // no SOS marker in the JPEG data
  kJpegNoImageStart,     // no SOI marker before the SOS marker
  kJpegNoScanForTables,  // a DefineBits image without SOS, so JPEGTables cannot be spliced in
  kJpegRejected,         // figures: the decoder's message number
  kBitmapTooLarge,       // figures: width, height, BMP file size
  kBitmapUnbacked,       // figures: width, height, size claimed, compressed size, most it yields, padding allowance
  kBitmapDataCorrupt,    // detail: the inflater's own words
  kSoundTooShort,        // figures: body size, bytes needed
  kOutOfMemory,          // figures: bytes needed, bytes left
  kPictureTooLarge,      // figures: width, height, the most pixels decoded
  kSoundUndecodable,     // detail: the decoder's words
  kSoundShort,           // figures: samples stated, samples the data holds (the sound is kept)
  kAlphaPlaneDamaged,    // figures: bytes it yielded, bytes the picture needs; detail: the inflater's words
  kVideoCodecUnknown,    // figures: the codec id the stream names
  kVideoUndecodable,     // figures: the frame (from 1); detail: the decoder's words
  kVideoFrameTooLarge,   // figures: the frame (from 1), its size, the most an FLV tag holds
  kSpriteBrokenOff,      // a sprite's tags run past its end or stop without End
  kNestedTooDeep,        // figures: the depth allowed
  kUnexpected,           // detail: what the failure said of itself
};

// The code as a stable identifier for scripts ("jpeg-rejected").
std::string_view ProblemCodeName(ProblemCode code);

struct Problem {
  Problem() = default;
  explicit Problem(ProblemCode what, std::vector<std::uint64_t> numbers = {}, std::string words = {})
      : code(what), figures(std::move(numbers)), detail(std::move(words)) {}
  // Where it happened, set as it becomes known.
  Problem& AtTag(std::uint16_t tag_code) { tag = tag_code; return *this; }
  Problem& AtOffset(std::uint64_t at) { offset = at; return *this; }
  Problem& Of(std::uint16_t character_id) { character = character_id; return *this; }

  ProblemCode code = ProblemCode::kUnexpected;
  std::optional<std::uint16_t> tag;        // code of the tag it concerns
  std::optional<std::uint64_t> offset;     // of that tag's header in the movie, or of the damage
  std::optional<std::uint16_t> character;  // id of the character the tag defines
  std::vector<std::uint64_t> figures;      // what the code's comment lists, in that order
  std::string detail;                      // a library's or the system's own words, quoted as they are
  std::string movie;                       // the embedded movie it happened in ("5/"), empty for the movie itself

  std::uint64_t Figure(std::size_t i) const { return i < figures.size() ? figures[i] : 0; }
};

// A Problem thrown out of the code that found it. The walk catches it, adds
// the tag and the offset, and goes on with the next tag.
class ProblemError : public std::exception {
 public:
  explicit ProblemError(Problem problem) : problem_(std::move(problem)) {}
  ProblemError(ProblemCode code, std::vector<std::uint64_t> figures, std::string detail = {})
      : problem_(code, std::move(figures), std::move(detail)) {}

  const Problem& problem() const { return problem_; }
  Problem& problem() { return problem_; }
  const char* what() const noexcept override { return ProblemCodeName(problem_.code).data(); }

 private:
  Problem problem_;
};

}  // namespace quarrimo
