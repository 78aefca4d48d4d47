// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What can go wrong with a movie, as values: a code, where it happened (tag
// code, offset, character id) and the figures a message quotes. The reader
// and the handlers raise them; each front end turns them into words
// (extract/messages.h gives the user's texts), so no sentence is built deep
// inside the code that found the fault and tests can ask for the code.

#include <cstdint>
#include <exception>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace quarrimo {

// Each layer that finds problems has an enum of codes of its own: the
// reader's here (ReadCode), with the failures around a movie rather than in
// it (SystemCode); those of a medium that cannot be made, of the limits and
// of saving beside the code that finds them (extract/problem_codes.h). A
// ProblemCode holds a code of any of them with its stable name, so one
// Problem type carries them all.

// What the reader finds wrong with the file's structure.
enum class ReadCode : std::uint8_t {
  // The movie is not read at all.
  kVersionUnsupported,  // figures: version
  kNotSwf,
  // The movie breaks off; everything before the damage is listed.
  kCompressedBodyDamaged,  // detail: the decompressor's own words
  kMovieBrokenOff,         // offset: where the next tag header should have been
  kTagPastEnd,             // figures: length (the tag's claimed length)
  // One tag cannot be read; it is skipped and the walk goes on.
  kTagTruncated,     // figures: offset (within the body), needed, available (bytes left)
  kSoundTooShort,    // figures: needed, available (the body's size)
  kSpriteBrokenOff,  // a sprite's tags run past its end or break off inside a tag header
  // A record names a type the format gives no layout for (a fill style, a
  // filter), so nothing after it can be read.
  kRecordUnknown,  // figures: offset (of the type within the body), kind (the type's value)
};

// What goes wrong around a movie rather than in it.
enum class SystemCode : std::uint8_t {
  kFileUnreadable,  // detail: the operating system's reason
  kUnexpected,      // detail: what the failure said of itself
};

// Says which family an enum of codes is and names its codes; specialised
// beside each enum of codes.
template <typename Codes>
struct ProblemFamily;

template <>
struct ProblemFamily<SystemCode> {
  static constexpr std::uint8_t kId = 0;
  static std::string_view Name(SystemCode code);
};
template <>
struct ProblemFamily<ReadCode> {
  static constexpr std::uint8_t kId = 1;
  static std::string_view Name(ReadCode code);
};

// A code of any family: compared with the codes of each, asked which one
// it is (As), and named for scripts ("jpeg-rejected").
class ProblemCode {
 public:
  ProblemCode() : ProblemCode(SystemCode::kUnexpected) {}
  template <typename Codes, std::uint8_t kFamily = ProblemFamily<Codes>::kId>
  ProblemCode(Codes code)  // NOLINT: converts from each family's codes
      : family_(kFamily), value_(static_cast<std::uint8_t>(code)), name_(ProblemFamily<Codes>::Name(code)) {}

  // The code, when it is one of `Codes`.
  template <typename Codes>
  std::optional<Codes> As() const {
    if (family_ != ProblemFamily<Codes>::kId) return std::nullopt;
    return static_cast<Codes>(value_);
  }
  std::string_view name() const { return name_; }

  friend bool operator==(const ProblemCode& a, const ProblemCode& b) {
    return a.family_ == b.family_ && a.value_ == b.value_;
  }
  // Any fixed order, for tallies by code.
  friend bool operator<(const ProblemCode& a, const ProblemCode& b) {
    return a.family_ != b.family_ ? a.family_ < b.family_ : a.value_ < b.value_;
  }
  friend std::ostream& operator<<(std::ostream& out, const ProblemCode& code) { return out << code.name_; }

 private:
  std::uint8_t family_;
  std::uint8_t value_;
  std::string_view name_;
};

// The code as a stable identifier for scripts ("jpeg-rejected").
inline std::string_view ProblemCodeName(ProblemCode code) { return code.name(); }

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
  std::uint64_t count = 0;           // how many (damaged frames, problems not kept)
  std::uint64_t kind = 0;            // a record's type as the file states it
  std::uint64_t named = 0;           // the id of a character that another one names (a bitmap fill's)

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

  ProblemCode code;
  std::optional<std::uint16_t> tag;        // code of the tag it concerns
  std::optional<std::uint64_t> offset;     // of that tag's header in the movie, or of the damage
  std::optional<std::uint16_t> character;  // id of the character the tag defines
  ProblemFigures figures;                  // what the code's comment lists
  std::string detail;                      // a library's or the system's own words, quoted as they are
  std::string movie;                       // the embedded movie it happened in ("5/"), empty for the movie itself
  std::string file;                        // the file it concerns (UTF-8), for a problem of saving
  // For a count of problems that were not kept one by one (problems-folded):
  // their code.
  std::optional<ProblemCode> folded;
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
  const char* what() const noexcept override { return problem_.code.name().data(); }

 private:
  Problem problem_;
};

}  // namespace quarrimo
