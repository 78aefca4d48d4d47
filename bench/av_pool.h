// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sounds and videos for the movies with every kind, encoded once with
// FFmpeg's encoders (libavcodec) and reused, as the picture pool is: ADPCM,
// Nellymoser, Speex, G.711 and PCM sounds, sound streams cut into one block
// per frame, and Sorenson H.263 and Screen Video streams. The MP3 sounds stay
// the generator's own frames: full mode saves them as they are.

#include <cstdint>
#include <vector>

#include "media_pool.h"

namespace quarrimo::bench {

// An event sound as DefineSound holds it.
struct SoundClip {
  std::uint8_t format_byte = 0;  // codec in bits 7-4, then rate, 16-bit and stereo flags
  std::uint32_t samples = 0;     // per channel, as the tag states it
  Bytes data;
  // The WAV that full mode saves: its channels, sample bits and data bytes.
  int channels = 1;
  int wav_bits = 16;
  std::uint64_t wav_data_bytes = 0;
};

// A sound stream: its head's format and samples per block, and one block per
// frame of the timeline (24 frames a second).
struct StreamClip {
  std::uint8_t format_byte = 0;
  std::uint16_t samples_per_block = 0;
  std::vector<Bytes> blocks;
  // The samples each block decodes to (ADPCM may give one more, from the
  // bits that pad its block to a byte). Streams are mono, saved as 16-bit.
  std::vector<std::uint32_t> block_samples;
};

// A video stream as DefineVideoStream and its VideoFrame tags hold it.
struct VideoClip {
  std::uint8_t codec_id = 0;  // 2: Sorenson H.263, 3: Screen Video
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<Bytes> frames;
  std::uint64_t TotalBytes() const;
};

class AvPool {
 public:
  // Throws std::runtime_error when an encoder is missing or refuses.
  explicit AvPool(std::uint64_t seed);

  // Every format but MP3, each at a few lengths.
  const std::vector<SoundClip>& sounds() const { return sounds_; }
  const std::vector<StreamClip>& streams() const { return streams_; }
  const std::vector<VideoClip>& videos() const { return videos_; }

 private:
  std::vector<SoundClip> sounds_;
  std::vector<StreamClip> streams_;
  std::vector<VideoClip> videos_;
};

// SWF's ADPCM: a 2-bit code size once at the start, then blocks of 4096
// samples (an initial sample and step index per channel, then 4095 codes)
// one after another with no byte alignment between them. FFmpeg's encoder
// gives one block per packet, each with a code size of its own and padded to
// a byte: this joins such packets into one sound of `samples` samples.
Bytes JoinAdpcmPackets(const std::vector<Bytes>& packets, int channels, std::uint64_t samples);

}  // namespace quarrimo::bench
