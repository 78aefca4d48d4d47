// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading back a sound or video file we wrote (WAV, MP3, FLV) for the
// preview: its length, its samples as 16-bit PCM, and its pictures one after
// another; and the first picture of a GIF file that a movie holds. The file
// is read from memory; nothing is written anywhere.
// Like everything else done with FFmpeg, this may throw CodecError (kMediaFailed) when
// FFmpeg's libraries cannot be loaded.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/media_io.h"
#include "platform/bytes.h"

namespace quarrimo {

namespace av {
class Reader;
}

struct MediaInfo {
  double seconds = 0;  // the length, 0 when the file does not say
  bool audio = false;  // the file's first stream is a sound
  int rate = 0;        // sound: samples per second
  int channels = 0;
  int width = 0;       // video: the picture size
  int height = 0;
  double frames_per_second = 0;
};

// One decoded picture as the decoder laid it out: a planar 4:2:0 YUV picture
// (three planes), packed 24-bit BGR (one plane), or packed blue, green, red
// and straight alpha (one plane: a GIF's pictures).
struct VideoPicture {
  enum class Layout { kYuv420, kBgr24, kBgra };
  Layout layout = Layout::kYuv420;
  int width = 0;
  int height = 0;
  std::vector<Bytes> planes;
  std::vector<int> strides;  // bytes per row of each plane
  double seconds = 0;        // when it is shown
};

class MediaReader {
 public:
  // Throws CodecError (kMediaFailed) when the file cannot be read. A picture may have at
  // most `max_pixels`. `strict`: a frame with damage is an error rather
  // than shown as well as it can be.
  MediaReader(ByteView file, std::uint64_t max_pixels, bool strict = false);
  ~MediaReader();
  MediaReader(const MediaReader&) = delete;
  MediaReader& operator=(const MediaReader&) = delete;

  const MediaInfo& Info() const;

  // A sound's samples, interleaved 16-bit at Info().rate, at most
  // `max_frames` per channel. Throws CodecError (kMediaFailed).
  Bytes DecodeAudio(std::uint64_t max_frames);

  // The next picture of a video, nothing at its end. A picture in a layout
  // other than the two above is converted by nobody: kMediaFailed.
  std::optional<VideoPicture> NextPicture();

 private:
  av::Reader* reader_;  // the module's, which does the work
};

// What decoding a video's frames found: how many frames were tried, how
// many pictures they gave (a decoder may take a frame without a word and
// give nothing for it), and which of them (counted from 0, in order) did not
// decode, with the decoder's words for the first.
struct VideoCheck {
  std::size_t frames = 0;
  std::size_t pictures = 0;  // that came out of the decoder
  std::vector<std::size_t> damaged;
  std::string first_error;
  bool stuck = false;  // the decoder could go no further: the frames after were not tried
  bool trusted = false;  // enough pixels were decoded: the frames after were taken on trust
};

// Reads `file` (an FLV written by WriteFlv) back and decodes its frames, so
// that a stream which does not play is known before it is handed on: damage
// a player would hide counts here. A frame that does not decode is noted and
// the decoder goes on with the next. A frame may have at most
// `max_frame_pixels`; once `max_total_pixels` have been decoded the rest is
// taken on trust. Throws CodecError (kVideoUndecodable) when the file cannot
// be read back at all.
VideoCheck CheckVideoDecodes(ByteView file, std::uint64_t max_frame_pixels, std::uint64_t max_total_pixels);

// The most memory that decoding a stream of `codec` in frames of `width` ×
// `height` takes at once, for a budget: the frames the decoder holds for
// reference and for showing later (H.264 up to sixteen for reference, the
// others two or three, FFmpeg's pool a few more), each padded at its edges
// as FFmpeg pads it, and a few MiB of the decoder's tables and the file
// reader's buffers (measured: 7 MiB for small frames).
constexpr std::uint64_t VideoDecodingMemory(VideoCodec codec, std::uint32_t width, std::uint32_t height) {
  constexpr std::uint64_t kDecoderState = std::uint64_t{8} << 20;
  const std::uint64_t padded = (std::uint64_t{width} + 64) * (std::uint64_t{height} + 64);
  switch (codec) {
    case VideoCodec::kH264: return kDecoderState + 18 * padded * 3 / 2;
    case VideoCodec::kScreenVideo:
    case VideoCodec::kScreenVideo2: return kDecoderState + 2 * padded * 3;  // BGR, the frame and the one it changes
    case VideoCodec::kVp6Alpha: return kDecoderState + 6 * padded * 5 / 2;  // with its alpha plane
    case VideoCodec::kSorensonH263:
    case VideoCodec::kVp6: break;
  }
  return kDecoderState + 6 * padded * 3 / 2;
}

}  // namespace quarrimo
