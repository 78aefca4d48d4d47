#pragma once
// Containers written with libavformat into memory: a RIFF WAV of PCM audio
// and an FLV of video frames as they are. The muxers may seek back to fill in
// sizes and durations, as they do in a file.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/bytes.h"

namespace quarrimo {

// One packet for a muxer: its bytes (in pieces), its time in the stream's
// time base, and whether a decoder can start there.
struct MediaPacket {
  std::vector<ByteView> pieces;
  std::int64_t pts = 0;
  bool key = true;
};

// A WAV file of `channels` interleaved channels at `rate` Hz, 8-bit unsigned
// or 16-bit little-endian samples, from raw PCM data in pieces.
Bytes WriteWav(int rate, int channels, int bits, std::span<const ByteView> pcm);

enum class VideoCodec { kSorensonH263, kScreenVideo, kVp6, kVp6Alpha, kScreenVideo2, kH264 };

struct VideoStreamFormat {
  VideoCodec codec = VideoCodec::kSorensonH263;
  int width = 0;
  int height = 0;
  int frame_rate_num = 12;  // frames per second as a fraction
  int frame_rate_den = 1;
  Bytes extradata;          // the decoder configuration, for H.264
};

// An FLV file holding `frames` as they are (no re-encoding); each frame's pts
// counts frames.
Bytes WriteFlv(const VideoStreamFormat& format, std::span<const MediaPacket> frames);

}  // namespace quarrimo
