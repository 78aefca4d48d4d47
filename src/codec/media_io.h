// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Containers written with libavformat into memory: a RIFF WAV of PCM audio
// and an FLV of video frames as they are. The muxers may seek back to fill in
// sizes and durations, as they do in a file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/codec_error.h"
#include "platform/bytes.h"

namespace quarrimo {

// One packet for a muxer: its bytes (in pieces), its decoding time in the
// stream's time base, whether a decoder can start there, and how much later
// than it is decoded it is shown, in milliseconds (H.264 with B-frames).
struct MediaPacket {
  std::vector<ByteView> pieces;
  std::int64_t dts = 0;
  bool key = true;
  std::int64_t composition_ms = 0;
};

// Everything here fails with CodecError: kMediaFailed for a container that
// cannot be written (the text is the library's), kVideoFrameTooLarge for a
// frame an FLV tag cannot hold, kVideoUndecodable for a frame that does not
// decode.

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

// An FLV file holding `frames` as they are (no re-encoding); each frame's dts
// counts frames. Throws kVideoFrameTooLarge for a frame an FLV tag cannot hold.
// VP6 frames get the crop byte that shows them at `format`'s size.
Bytes WriteFlv(const VideoStreamFormat& format, std::span<const MediaPacket> frames);

// VP6 codes whole macroblocks of 16 × 16 pixels; FLV puts a byte ahead of
// each frame saying how many of the last columns (high 4 bits) and rows (low
// 4 bits) to drop, so that a 600 × 400 picture coded as 608 × 400 shows at its
// own size.
constexpr std::uint8_t Vp6CropAdjustment(int width, int height) {
  const int columns = (16 - width % 16) % 16;
  const int rows = (16 - height % 16) % 16;
  return static_cast<std::uint8_t>(columns << 4 | rows);
}

// The largest FLV tag body, and the bytes FLV puts ahead of a frame of `codec`
// within it.
inline constexpr std::size_t kFlvMaxTagData = (std::size_t{1} << 24) - 1;
constexpr std::size_t FlvFrameHeaderBytes(VideoCodec codec) {
  // The flags byte; VP6 adds its crop byte, H.264 its packet type and
  // composition time.
  switch (codec) {
    case VideoCodec::kVp6:
    case VideoCodec::kVp6Alpha: return 2;
    case VideoCodec::kH264: return 5;
    default: return 1;
  }
}


}  // namespace quarrimo
