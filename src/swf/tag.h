// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tags: their codes, their headers, and stepping through a tag stream (a
// movie's, or a sprite's inside it).
//
// A tag header is a 16-bit little-endian word with the code in bits 15-6 and
// the length in bits 5-0; a length of 63 means that a 32-bit length follows.
// The body follows the header, and the next header follows the body.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/bytes.h"

namespace quarrimo {

// The tags Quarrimo reads, as the SWF format names them.
enum class TagCode : std::uint16_t {
  kEnd = 0,
  kDefineBits = 6,
  kJpegTables = 8,
  kDefineSound = 14,
  kSoundStreamHead = 18,
  kSoundStreamBlock = 19,
  kDefineBitsLossless = 20,
  kDefineBitsJpeg2 = 21,
  kDefineBitsJpeg3 = 35,
  kDefineBitsLossless2 = 36,
  kDefineSprite = 39,
  kSoundStreamHead2 = 45,
  kDefineVideoStream = 60,
  kVideoFrame = 61,
  kDefineBinaryData = 87,
  kDefineBitsJpeg4 = 90,
};

// Codes are 10 bits wide.
inline constexpr std::size_t kTagCodeCount = 1024;

constexpr std::uint16_t Code(TagCode code) { return static_cast<std::uint16_t>(code); }

struct TagHeader {
  std::uint16_t code = 0;
  std::uint64_t body = 0;    // where the body begins
  std::uint64_t length = 0;  // the length the header claims
};

// Decodes the tag header at `pos`. Returns nothing when the header does not
// fit before the end of `stream`. The End tag (code 0) is recognised from
// its first word alone, whatever its length says.
std::optional<TagHeader> DecodeTagHeader(ByteView stream, std::uint64_t pos);

// One tag as a handler sees it: its code, where it lies in the movie, and
// its body. The span never reaches past the body, so whoever reads it cannot
// run into the next tag.
struct Tag {
  std::uint16_t code = 0;
  std::uint64_t offset = 0;  // of the tag header, in the movie
  ByteView body;
};

// What the next step through a tag stream meets.
struct TagStep {
  enum class Kind {
    kTag,        // a whole tag (End excluded)
    kEnd,        // the End tag: the stream is over
    kBrokenOff,  // no room for a header: the stream ends without End
    kPastEnd,    // a header whose body runs past the end of the stream
  };
  Kind kind = Kind::kTag;
  Tag tag;                   // code and offset for every kind but kBrokenOff; body for kTag
  std::uint64_t length = 0;  // as the header claims it
};

// Steps through the tags of `stream` from the header at `first`. Offsets are
// given in the movie: `base` is where `stream` itself lies in it. After any
// step but kTag, Next() keeps giving that same step.
class TagIterator {
 public:
  TagIterator(ByteView stream, std::uint64_t first, std::uint64_t base = 0)
      : stream_(stream), pos_(first), base_(base) {}

  // Offset, in the movie, of the header that Next() reads.
  std::uint64_t Position() const { return base_ + pos_; }
  // Whether that header would begin right at the end of the stream: every
  // tag so far was whole, and nothing follows them.
  bool AtStreamEnd() const { return pos_ == stream_.size(); }
  TagStep Next();

 private:
  ByteView stream_;
  std::uint64_t pos_;
  std::uint64_t base_;
  bool over_ = false;
  TagStep last_;
};

}  // namespace quarrimo
