// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// DefineSound (14), SoundStreamHead (18), SoundStreamHead2 (45),
// SoundStreamBlock (19), and the close of the stream at the movie's end: in
// the default mode the sound bytes as the movie stores them, in full mode
// files a player opens. The dispatch table chooses one set or the other.

#include "extract/walk_state.h"

namespace quarrimo {

// The default mode.
void DefineSoundHandler(TagContext& ctx, const Tag& tag);
void SoundStreamHeadHandler(TagContext& ctx, const Tag& tag);
void SoundStreamBlockHandler(TagContext& ctx, const Tag& tag);
// Makes an item of stream_blocks when it holds anything, handing the list
// itself over to the item (stream_blocks is left empty). `at_head` says whether
// a stream head closes the stream (the stream number then moves on) rather
// than the movie's end or the place where a damaged movie breaks off.
void FlushSoundStream(TagContext& ctx, bool at_head);

// Full mode.
void PlayableSoundHandler(TagContext& ctx, const Tag& tag);
void PlayableStreamHeadHandler(TagContext& ctx, const Tag& tag);
void PlayableStreamBlockHandler(TagContext& ctx, const Tag& tag);
void FlushPlayableStream(TagContext& ctx, bool at_head);
// A sprite's own sound stream: its head and blocks, kept in `stream`, and its
// items named "<sprite>s<n>", apart from the movie's.
void SpriteStreamTag(TagContext& ctx, const Tag& tag, StreamState& stream, std::uint16_t sprite);
void FlushSpriteStream(TagContext& ctx, StreamState& stream, std::uint16_t sprite, bool at_head);

}  // namespace quarrimo
