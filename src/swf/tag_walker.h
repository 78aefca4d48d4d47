#pragma once
// Tag header decoding and the dispatch of media tags to their handlers.

#include <array>
#include <cstdint>
#include <optional>

#include "swf/walk_state.h"

namespace quarrimo {

struct TagHeader {
  std::uint16_t code = 0;
  std::uint64_t body = 0;    // B
  std::uint64_t length = 0;  // L
};

// Decodes the tag header at `pos`. Returns nothing when the header does not
// fit before the end of `movie`. The End tag (code 0) is recognised from its
// first word alone, whatever its length says.
std::optional<TagHeader> DecodeTagHeader(ByteView movie, std::uint64_t pos);

// The handler for each tag code, or nullptr for codes that are passed over.
const std::array<TagHandler, 1024>& DispatchTable();

// Progress position for the tag header at `pos`: (pos × maximum) div size + 1,
// in 64 bits. A size of 0 is replaced by `fallback_size`.
int ProgressPosition(std::uint64_t pos, int maximum, std::uint32_t size, std::uint64_t fallback_size);

// What the End tag does, and what a movie that breaks off does in its place.
void EndOfMovie(TagContext& ctx);

}  // namespace quarrimo
