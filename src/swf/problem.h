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

namespace quarrimo {

enum class ProblemCode : std::uint8_t {
  // The movie is not read at all.
  kFileUnreadable,      // detail: the operating system's reason
  kVersionUnsupported,  // figures: version
  kNotSwf,
  kMovieTooLarge,  // figures: needed (its body, or the most a compressed one can inflate to), most (the memory budget)
  // The movie breaks off; everything before the damage is listed.
  kCompressedBodyDamaged,  // detail: the decompressor's own words
  kMovieBrokenOff,         // offset: where the next tag header should have been
  kTagPastEnd,             // figures: length (the tag's claimed length)
  // One tag cannot be read; it is skipped and the walk goes on.
  kTagTruncated,         // figures: offset (within the body), needed, available (bytes left)
  kJpegNoScan,           // no SOS marker in the JPEG data
  kJpegNoImageStart,     // no SOI marker before the SOS marker
  kJpegNoScanForTables,  // a DefineBits image without SOS, so JPEGTables cannot be spliced in
  kJpegRejected,         // figures: message_number (the decoder's)
  kBitmapTooLarge,       // figures: width, height, size (of the BMP file)
  kBitmapUnbacked,       // figures: width, height, needed (bytes claimed), compressed, most (it yields), allowance
  kBitmapDataCorrupt,    // detail: the inflater's own words
  kBitmapEmpty,          // figures: width, height (one of them 0: nothing to picture)
  kSoundTooShort,        // figures: needed, available (the body's size)
  kOutOfMemory,          // figures: needed, available
  kPictureTooLarge,      // figures: width, height, most (pixels decoded)
  kSoundUndecodable,     // detail: the decoder's words
  kSoundShort,           // figures: stated, held (samples; the sound is kept)
  kAlphaPlaneDamaged,    // figures: needed (by the picture), available (bytes it yielded); detail: the inflater's words
  kVideoCodecUnknown,    // figures: codec (the id the stream names)
  kVideoUndecodable,     // figures: frame (from 1); detail: the decoder's words
  kVideoFrameTooLarge,   // figures: frame (from 1), size, most (an FLV tag holds)
  kVideoFramesDamaged,   // figures: frame (the first, from 1), count (damaged), held (frames); detail: their numbers
                         // (the stream is kept: most of its frames decode)
  kSpriteBrokenOff,      // a sprite's tags run past its end or break off inside a tag header
  kNestedTooDeep,        // figures: depth (allowed)
  // The movie's budget ran out: the walk stops there, keeping what it found.
  kMemoryBudgetSpent,      // figures: needed (bytes asked for), most (the memory budget)
  kTooManyItems,           // figures: most (items per movie)
  kTooManyEmbeddedMovies,  // figures: most (embedded movies per movie)
  // Saving: the item is not saved, the others are.
  kItemFileExists,  // file: the name that is taken (neither --force nor --skip-existing)
  kUnexpected,           // detail: what the failure said of itself
};

// The code as a stable identifier for scripts ("jpeg-rejected").
std::string_view ProblemCodeName(ProblemCode code);

// The figures a problem's message quotes, by name: each code's comment above
// says which it sets; the others stay 0.
struct ProblemFigures {
  std::uint64_t version = 0;         // the movie's version byte
  std::uint64_t length = 0;          // the length a tag header claims
  std::uint64_t offset = 0;          // within a tag's body
  std::uint64_t needed = 0;          // bytes
  std::uint64_t available = 0;       // bytes
  std::uint64_t width = 0;           // pixels
  std::uint64_t height = 0;          // pixels
  std::uint64_t size = 0;            // bytes of a file or a frame
  std::uint64_t compressed = 0;      // bytes of compressed data
  std::uint64_t most = 0;            // the most that is possible or allowed, in the code's unit
  std::uint64_t allowance = 0;       // bytes
  std::uint64_t message_number = 0;  // a library's
  std::uint64_t stated = 0;          // samples a sound states
  std::uint64_t held = 0;            // samples its data holds
  std::uint64_t codec = 0;           // a codec id
  std::uint64_t frame = 0;           // counted from 1
  std::uint64_t depth = 0;           // levels of nesting
  std::uint64_t count = 0;           // how many (damaged frames)

  bool operator==(const ProblemFigures&) const = default;
};

struct Problem {
  Problem() = default;
  explicit Problem(ProblemCode what, ProblemFigures numbers = {}, std::string words = {})
      : code(what), figures(numbers), detail(std::move(words)) {}
  // Where it happened, set as it becomes known.
  Problem& AtTag(std::uint16_t tag_code) { tag = tag_code; return *this; }
  Problem& AtOffset(std::uint64_t at) { offset = at; return *this; }
  Problem& Of(std::uint16_t character_id) { character = character_id; return *this; }

  ProblemCode code = ProblemCode::kUnexpected;
  std::optional<std::uint16_t> tag;        // code of the tag it concerns
  std::optional<std::uint64_t> offset;     // of that tag's header in the movie, or of the damage
  std::optional<std::uint16_t> character;  // id of the character the tag defines
  ProblemFigures figures;                  // what the code's comment lists
  std::string detail;                      // a library's or the system's own words, quoted as they are
  std::string movie;                       // the embedded movie it happened in ("5/"), empty for the movie itself
  std::string file;                        // the file it concerns (UTF-8), for a problem of saving
};

// A Problem thrown out of the code that found it. The walk catches it, adds
// the tag and the offset, and goes on with the next tag.
class ProblemError : public std::exception {
 public:
  explicit ProblemError(Problem problem) : problem_(std::move(problem)) {}
  explicit ProblemError(ProblemCode code, ProblemFigures figures = {}, std::string detail = {})
      : problem_(code, figures, std::move(detail)) {}

  const Problem& problem() const { return problem_; }
  Problem& problem() { return problem_; }
  const char* what() const noexcept override { return ProblemCodeName(problem_.code).data(); }

 private:
  Problem problem_;
};

}  // namespace quarrimo
