// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Full mode's sounds: files a player opens. MP3 as its frames alone, PCM as
// a RIFF WAV, and the formats a player must decode (ADPCM, Nellymoser,
// Speex, G.711) decoded into a 16-bit WAV.

#include <cstdint>
#include <optional>
#include <vector>

#include "extract/item.h"
#include "platform/bytes.h"
#include "platform/limits.h"
#include "swf/records.h"

namespace quarrimo {

// Whether a player must decode the format before it is PCM (ADPCM,
// Nellymoser, Speex, G.711).
bool NeedsDecoding(std::optional<SoundFormat> format);
// The kind full mode gives a sound: MP3, WAV, or none for a format we cannot
// play; and its extension (".MP3", ".WAV" or "").
ItemKind PlayableKind(std::optional<SoundFormat> format);
const char* PlayableExtension(std::optional<SoundFormat> format);

// The bytes of a playable sound made from `packets` (a whole event sound, or
// a stream's blocks, each in pieces of the movie that `owner` keeps alive).
// `frames`, when given, is the number of samples per channel the sound
// states: a decoder's padding beyond it is cut. MP3 is the frames as they
// are; everything else is made when first asked for.
ItemBytes PlayableSound(const SoundEncoding& encoding, std::shared_ptr<const void> owner, ByteView movie,
                        std::vector<std::vector<ByteView>> packets, std::optional<std::uint64_t> frames,
                        const Limits& limits, ItemOrigin origin);

// The samples per channel that `data` holds for formats where its size (and
// for ADPCM its first byte) tells: PCM, G.711, Nellymoser, ADPCM; nothing
// for the others.
std::optional<std::uint64_t> FramesHeld(const SoundEncoding& encoding, ByteView data);

}  // namespace quarrimo
