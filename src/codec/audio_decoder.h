// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sounds that a player must decode before they can be written as plain PCM:
// ADPCM, Nellymoser, Speex and G.711, decoded with libavcodec into 16-bit
// samples.

#include <cstdint>
#include <span>
#include <vector>

#include "codec/codec_error.h"
#include "platform/bytes.h"

namespace quarrimo {

enum class SoundCodec { kAdpcm, kNellymoser, kSpeex, kAlaw, kMulaw };

struct DecodedSound {
  int rate = 0;
  int channels = 0;
  Bytes pcm;               // 16-bit little-endian, channels interleaved
  std::uint64_t frames = 0;  // samples per channel
};

// Decodes `packets` (each in pieces, as the movie stores them: a whole event
// sound, or one stream block) and keeps at most `max_frames` samples per
// channel. Throws CodecError (kSoundUndecodable, libavcodec's words) when the
// decoder refuses the data.
DecodedSound DecodeSound(SoundCodec codec, int rate, int channels, std::span<const std::vector<ByteView>> packets,
                         std::uint64_t max_frames);

}  // namespace quarrimo
