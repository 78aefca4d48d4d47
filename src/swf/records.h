// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bodies of the media tags as typed records: each function reads one tag
// family's body once, and whatever uses a tag works with the record, never
// with its bytes. A body too short for its record throws the ProblemError
// that says so (kTagTruncated from ByteReader, or the family's own code);
// spans in a record point into the tag's body.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/bytes.h"
#include "swf/problem.h"
#include "swf/tag.h"

namespace quarrimo {

// The id a defining tag opens with, when its body is long enough to hold it.
// For the problems of a tag whose record could not be read, which name the
// character all the same.
std::optional<std::uint16_t> CharacterIdOf(const Tag& tag);

// ---------------------------------------------------------------------------
// Pictures

// BitmapFormat of DefineBitsLossless and DefineBitsLossless2; a movie may hold
// any other value, which no reader pictures (BitmapFormatFrom gives nothing).
enum class BitmapFormat : std::uint8_t {
  kColourMapped8 = 3,  // a colour table, then a byte per pixel
  kRgb15 = 4,          // 0RRRRRGG GGGBBBBB, big-endian (DefineBitsLossless only)
  kRgb24 = 5,          // a reserved byte (alpha in DefineBitsLossless2), red, green, blue
};

std::optional<BitmapFormat> BitmapFormatFrom(std::uint8_t value);

// DefineBitsLossless (20) and DefineBitsLossless2 (36): the same layout, with
// RGB colours in the first and premultiplied RGBA colours in the second.
struct LosslessBitmapRecord {
  std::uint16_t id = 0;
  std::optional<BitmapFormat> format;  // nothing for a value that names no format
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t palette_entries = 0;  // format 3: BitmapColorTableSize + 1 (1 to 256); else 0
  ByteView data;                      // zlib: the colour table (format 3), then the rows
};
LosslessBitmapRecord ReadLosslessBitmap(const Tag& tag);

// DefineBits (6), DefineBitsJPEG2 (21), DefineBitsJPEG3 (35) and
// DefineBitsJPEG4 (90). The data is JPEG, or since SWF 8 a whole PNG or GIF
// file (JPEG2 and later); DefineBits holds an image whose tables are in
// JPEGTables.
struct JpegRecord {
  std::uint16_t id = 0;
  ByteView data;
  // JPEG3 and JPEG4: the zlib alpha plane after the data. An AlphaDataOffset
  // past the end of the body leaves the data running to the end and no plane.
  ByteView alpha;
  std::optional<std::uint16_t> deblocking;  // JPEG4: the filter strength, 8.8 fixed point (a display setting)
};
JpegRecord ReadJpeg(const Tag& tag);

// JPEGTables (8): the tables that every DefineBits image shares, without the
// SOI in front and the EOI behind. Flash writes an empty JPEGTables (length
// 0) when every image carries its own tables; any body shorter than those
// two markers leaves no tables.
ByteView ReadJpegTables(const Tag& tag);

// ---------------------------------------------------------------------------
// Sounds

// Bits 7-4 of a sound's format byte. A movie may hold other values
// (9, 10, 12 to 15), which name no format that a movie plays
// (SoundFormatFrom gives nothing).
enum class SoundFormat : std::uint8_t {
  kPcm = 0,  // uncompressed, in the byte order of the machine that wrote it (little-endian in practice)
  kAdpcm = 1,
  kMp3 = 2,
  kPcmLittleEndian = 3,
  kNellymoser16k = 4,
  kNellymoser8k = 5,
  kNellymoser = 6,
  kAlaw = 7,  // G.711
  kMulaw = 8,  // G.711
  kSpeex = 11,
};

std::optional<SoundFormat> SoundFormatFrom(std::uint8_t value);

// The format as a stable lower-case identifier for scripts and lists: "pcm",
// "adpcm", "mp3", "pcm-le", "nellymoser-16k", "nellymoser-8k", "nellymoser",
// "alaw", "mulaw", "speex".
std::string_view SoundFormatName(SoundFormat format);

// What a format byte says: the format in bits 7-4, then the rate (bits 3-2:
// 5.5, 11, 22 or 44 kHz), the sample size (bit 1) and the channels (bit 0).
struct SoundEncoding {
  std::optional<SoundFormat> format;  // nothing for a value that names no format
  // Samples per second as it plays: what the rate bits say, but the formats
  // that have one rate have it whatever they say (Nellymoser 16 and 8 kHz,
  // Speex 16 kHz, G.711 8 kHz, as FLV defines it and players read it).
  std::uint32_t rate = 0;
  bool sixteen_bit = false;
  bool stereo = false;  // as the flag says; see Channels()

  // Nellymoser and Speex are mono whatever the flag says.
  int Channels() const;
  int Bits() const { return sixteen_bit ? 16 : 8; }
};
SoundEncoding DecodeSoundEncoding(std::uint8_t format_byte);

// DefineSound (14). A body shorter than its 7 fixed bytes throws
// kSoundTooShort (naming the sound when the id is there).
struct SoundRecord {
  std::uint16_t id = 0;
  SoundEncoding encoding;
  std::uint32_t samples = 0;  // per channel, as the tag states
  // The sound data; for MP3 the frames after the 2-byte seek field
  // (SeekSamples), which a body may lack.
  ByteView data;
  // The format byte, the sample count and all the data after them, as the
  // tag holds them: what the default mode saves.
  ByteView stored;
};
SoundRecord ReadSound(const Tag& tag);

// SoundStreamHead (18) and SoundStreamHead2 (45): the format of the stream
// the timeline's blocks carry. The playback format in the first byte is how
// the player would like to play it, which nothing here needs.
struct SoundStreamHeadRecord {
  SoundEncoding encoding;
  // Samples per block on average (StreamSoundSampleCount); heads cut after
  // the format bytes lack it.
  std::optional<std::uint16_t> samples_per_block;
};
SoundStreamHeadRecord ReadSoundStreamHead(const Tag& tag);

// SoundStreamBlock (19): one frame's share of the stream. An MP3 block opens
// with the samples it holds and a seek offset, 2 bytes each; the blocks of
// the other formats are sound alone.
struct SoundStreamBlockRecord {
  ByteView data;  // the MP3 frames, or the whole block
  std::optional<std::uint16_t> samples;  // MP3
};
SoundStreamBlockRecord ReadSoundStreamBlock(const Tag& tag, std::optional<SoundFormat> stream_format);
// What MP3 puts ahead of a block's frames.
inline constexpr std::size_t kMp3BlockCountsBytes = 4;

// ---------------------------------------------------------------------------
// Video

// CodecID of DefineVideoStream; a movie may hold any other value
// (VideoCodecFrom gives nothing).
enum class VideoCodecId : std::uint8_t {
  kSorensonH263 = 2,
  kScreenVideo = 3,
  kVp6 = 4,
  kVp6Alpha = 5,
  kScreenVideo2 = 6,
  kH264 = 7,
};

std::optional<VideoCodecId> VideoCodecFrom(std::uint8_t value);

// The codec as a stable lower-case identifier: "h263", "screen", "vp6",
// "vp6a", "screen2", "h264".
std::string_view VideoCodecName(VideoCodecId codec);

// DefineVideoStream (60).
struct VideoStreamRecord {
  std::uint16_t id = 0;
  std::uint16_t frames = 0;  // NumFrames, as the tag announces them
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t deblocking = 0;  // bits 3-1 of the flags: how to show it
  bool smoothing = false;
  std::uint8_t codec_id = 0;          // as the tag holds it
  std::optional<VideoCodecId> codec;  // nothing for a value that names no codec
};
VideoStreamRecord ReadVideoStream(const Tag& tag);

// VideoFrame (61).
struct VideoFrameRecord {
  std::uint16_t stream_id = 0;
  std::uint16_t frame = 0;  // FrameNum
  ByteView data;            // the frame as its codec coded it
};
VideoFrameRecord ReadVideoFrame(const Tag& tag);

// ---------------------------------------------------------------------------
// Other characters

// DefineBinaryData (87): an id, 4 reserved bytes, the data.
struct BinaryDataRecord {
  std::uint16_t id = 0;
  ByteView data;
};
BinaryDataRecord ReadBinaryData(const Tag& tag);

// DefineSprite (39): a movie clip's own timeline.
struct SpriteRecord {
  std::uint16_t id = 0;
  std::uint16_t frames = 0;
  ByteView tags;  // its tag stream, which ends with its End tag
};
SpriteRecord ReadSprite(const Tag& tag);

}  // namespace quarrimo
