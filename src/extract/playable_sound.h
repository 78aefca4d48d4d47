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

namespace quarrimo {

// What a sound's format byte says: the codec in bits 7-4, then the rate
// (5.5, 11, 22 or 44 kHz), the sample size and the channels. Some codecs
// fix their own rate and channels, which `rate` and `channels` then give.
struct SoundFormat {
  std::uint8_t code = 0;
  int rate = 0;
  int bits = 16;
  int channels = 1;

  static SoundFormat FromByte(std::uint8_t format_byte);
  bool IsMp3() const { return code == 2; }
  // Whether a player must decode it before it is PCM (ADPCM, Nellymoser,
  // Speex, G.711).
  bool NeedsDecoding() const;
  // The kind full mode gives it: MP3, WAV, or none for a codec we cannot play.
  ItemKind Kind() const;
  const char* Extension() const;  // ".MP3", ".WAV" or ""
};

// The bytes of a playable sound made from `packets` (a whole event sound, or
// a stream's blocks, each in pieces of the movie that `owner` keeps alive).
// `frames`, when given, is the number of samples per channel the sound
// states: a decoder's padding beyond it is cut. MP3 is the frames as they
// are; everything else is made when first asked for.
ItemBytes PlayableSound(const SoundFormat& format, std::shared_ptr<const void> owner, ByteView movie,
                        std::vector<std::vector<ByteView>> packets, std::optional<std::uint64_t> frames,
                        const Limits& limits, ItemOrigin origin);

// The samples per channel that `data` holds for formats where its size (and
// for ADPCM its first byte) tells: PCM, G.711, Nellymoser, ADPCM; nothing
// for the others.
std::optional<std::uint64_t> FramesHeld(const SoundFormat& format, ByteView data);

}  // namespace quarrimo
