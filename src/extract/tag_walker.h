// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The walk over a movie's tags: which handler each tag code has, where the
// progress bar stands, what the end of a movie does, and the walks inside
// sprites and embedded movies that full mode makes.

#include <array>
#include <cstdint>
#include <functional>

#include "extract/walk_state.h"
#include "swf/tag.h"

namespace quarrimo {

// What a mode reads is decided here alone: the handler for each tag code in
// `mode` (nullptr for codes passed over).
const std::array<TagHandler, kTagCodeCount>& DispatchTable(ExtractMode mode = ExtractMode::kDefault);

// Where a movie's walk tells its progress: the movie itself tells the front
// end, the movies embedded in it tell nobody.
struct WalkProgress {
  FrontEnd* front_end = nullptr;
  std::uint32_t file_length = 0;  // what the bar's positions are shares of
};

// The walk of one movie's tags from the header at `first` to its End tag or
// its damage, each tag handed to its handler in `ctx`'s mode.
void WalkMovieTags(TagContext& ctx, std::uint64_t first, const WalkProgress& progress = {});

// Progress position for the tag header at `pos`: (pos × maximum) div size + 1,
// in 64 bits and at most `maximum`. A size of 0 is replaced by `fallback_size`.
int ProgressPosition(std::uint64_t pos, int maximum, std::uint32_t size, std::uint64_t fallback_size);

// Runs `handler` on `tag`. A tag whose reading fails is skipped, with a
// problem saying where; the walk goes on with the next one.
void RunHandler(TagContext& ctx, const Tag& tag, const std::function<void(TagContext&, const Tag&)>& handler);

// DefineSprite (39) in full mode: the definitions inside the sprite are
// handled as at the top level, and its own sound stream becomes items of its
// own ("<sprite>s<n>").
void DefineSpriteHandler(TagContext& ctx, const Tag& tag);

}  // namespace quarrimo
