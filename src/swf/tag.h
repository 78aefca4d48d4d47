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
  kShowFrame = 1,
  kDefineShape = 2,
  kPlaceObject = 4,
  kRemoveObject = 5,
  kDefineBits = 6,
  kDefineButton = 7,
  kJpegTables = 8,
  kSetBackgroundColor = 9,
  kDefineFont = 10,
  kDefineText = 11,
  kDoAction = 12,
  kDefineFontInfo = 13,
  kDefineSound = 14,
  kStartSound = 15,
  kDefineButtonSound = 17,
  kSoundStreamHead = 18,
  kSoundStreamBlock = 19,
  kDefineBitsLossless = 20,
  kDefineBitsJpeg2 = 21,
  kDefineShape2 = 22,
  kDefineButtonCxform = 23,
  kPlaceObject2 = 26,
  kRemoveObject2 = 28,
  kDefineShape3 = 32,
  kDefineText2 = 33,
  kDefineButton2 = 34,
  kDefineBitsJpeg3 = 35,
  kDefineBitsLossless2 = 36,
  kDefineEditText = 37,
  kDefineSprite = 39,
  kFrameLabel = 43,
  kSoundStreamHead2 = 45,
  kDefineMorphShape = 46,
  kDefineFont2 = 48,
  kDefineVideoStream = 60,
  kVideoFrame = 61,
  kDefineFontInfo2 = 62,
  kPlaceObject3 = 70,
  kDefineFont3 = 75,
  kDefineScalingGrid = 78,
  kDefineShape4 = 83,
  kDefineMorphShape2 = 84,
  kDefineBinaryData = 87,
  kDefineFontName = 88,
  kStartSound2 = 89,
  kDefineBitsJpeg4 = 90,
  kDefineFont4 = 91,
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
