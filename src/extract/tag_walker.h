#pragma once
// The walk over a movie's tags: which handler each tag code has, where the
// progress bar stands, and what the end of a movie does.

#include <array>
#include <cstdint>

#include "extract/walk_state.h"
#include "swf/tag.h"

namespace quarrimo {

// The handler for each tag code, or nullptr for codes that are passed over.
const std::array<TagHandler, kTagCodeCount>& DispatchTable();

// Progress position for the tag header at `pos`: (pos × maximum) div size + 1,
// in 64 bits and at most `maximum`. A size of 0 is replaced by `fallback_size`.
int ProgressPosition(std::uint64_t pos, int maximum, std::uint32_t size, std::uint64_t fallback_size);

// What the End tag does, and what a movie that breaks off does in its place:
// a DefineBits still waiting for tables and the open sound stream become items.
void EndOfMovie(TagContext& ctx);

}  // namespace quarrimo
