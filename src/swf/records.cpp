// SPDX-License-Identifier: GPL-3.0-or-later
#include "swf/records.h"

#include <algorithm>
#include <array>

#include "swf/byte_reader.h"
#include "swf/enum_from.h"

namespace quarrimo {

// Decodes the bodies of picture, sound, video, binary and sprite tags into records. The readers
// mostly run a ByteReader from front to back, so the order of the reads is the layout, and a read
// added or moved shifts all that follow. A format or codec value that matches no listed enumerator
// leaves an empty optional instead of ending the read, so the rest of the record is still filled
// in.
std::optional<BitmapFormat> BitmapFormatFrom(std::uint8_t value) {
  return Known(value, std::array{BitmapFormat::kColourMapped8, BitmapFormat::kRgb15, BitmapFormat::kRgb24});
}

std::optional<SoundFormat> SoundFormatFrom(std::uint8_t value) {
  return Known(value, std::array{SoundFormat::kPcm, SoundFormat::kAdpcm, SoundFormat::kMp3,
                                 SoundFormat::kPcmLittleEndian, SoundFormat::kNellymoser16k,
                                 SoundFormat::kNellymoser8k, SoundFormat::kNellymoser, SoundFormat::kAlaw,
                                 SoundFormat::kMulaw, SoundFormat::kSpeex});
}

std::optional<VideoCodecId> VideoCodecFrom(std::uint8_t value) {
  return Known(value, std::array{VideoCodecId::kSorensonH263, VideoCodecId::kScreenVideo, VideoCodecId::kVp6,
                                 VideoCodecId::kVp6Alpha, VideoCodecId::kScreenVideo2, VideoCodecId::kH264});
}

// Tests the size itself instead of using a ByteReader, because ReadSound calls it on a body
// already found too short: a throw here would replace the problem being built.
std::optional<std::uint16_t> CharacterIdOf(const Tag& tag) {
  if (tag.body.size() < 2) return std::nullopt;
  return LoadLe16(tag.body.data());
}

LosslessBitmapRecord ReadLosslessBitmap(const Tag& tag) {
  ByteReader body(tag.body);
  LosslessBitmapRecord r;
  r.id = body.u16le();
  r.format = BitmapFormatFrom(body.u8());
  r.width = body.u16le();
  r.height = body.u16le();
  // The byte holds one less than the number of colours: 0 means 1 and 255 means 256, which needs
  // the 16-bit field. The other formats have no such byte, and reading it for them would eat the
  // first byte of their data.
  if (r.format == BitmapFormat::kColourMapped8) r.palette_entries = static_cast<std::uint16_t>(body.u8() + 1u);
  r.data = body.rest();
  return r;
}

JpegRecord ReadJpeg(const Tag& tag) {
  ByteReader body(tag.body);
  JpegRecord r;
  r.id = body.u16le();
  const bool jpeg3 = tag.code == Code(TagCode::kDefineBitsJpeg3);
  const bool jpeg4 = tag.code == Code(TagCode::kDefineBitsJpeg4);
  if (!jpeg3 && !jpeg4) {
    r.data = body.rest();
    return r;
  }
  const std::uint32_t alpha_offset = body.u32le();
  // Lies between the offset and the image, so it has to be read before the data is cut off.
  if (jpeg4) r.deblocking = body.u16le();
  // The offset counts from here, the start of the image. With 100 bytes left, 60 gives 60 bytes of
  // image and 40 of alpha; 500 is cut to 100 and leaves alpha empty.
  r.data = body.bytes(std::min<std::size_t>(alpha_offset, body.remaining()));
  r.alpha = body.rest();
  return r;
}

ByteView ReadJpegTables(const Tag& tag) {
  const ByteView body = tag.body;
  // A 10-byte body gives its bytes 2 to 7. The size test comes first because size() - 4 is
  // unsigned and would wrap on a shorter body.
  return body.size() >= 4 ? body.subspan(2, body.size() - 4) : ByteView{};
}

std::string_view SoundFormatName(SoundFormat format) {
  switch (format) {
    case SoundFormat::kPcm: return "pcm";
    case SoundFormat::kAdpcm: return "adpcm";
    case SoundFormat::kMp3: return "mp3";
    case SoundFormat::kPcmLittleEndian: return "pcm-le";
    case SoundFormat::kNellymoser16k: return "nellymoser-16k";
    case SoundFormat::kNellymoser8k: return "nellymoser-8k";
    case SoundFormat::kNellymoser: return "nellymoser";
    case SoundFormat::kAlaw: return "alaw";
    case SoundFormat::kMulaw: return "mulaw";
    case SoundFormat::kSpeex: return "speex";
  }
  return {};
}

int SoundEncoding::Channels() const {
  // A format that names nothing counts as PCM here, so it follows the stereo flag.
  switch (format.value_or(SoundFormat::kPcm)) {
    case SoundFormat::kNellymoser16k:
    case SoundFormat::kNellymoser8k:
    case SoundFormat::kNellymoser:
    case SoundFormat::kSpeex: return 1;
    default: return stereo ? 2 : 1;
  }
}

// For example, 0x2F is format 2 (MP3), rate index 3 (44100), 16 bits, stereo.
SoundEncoding DecodeSoundEncoding(std::uint8_t format_byte) {
  static constexpr std::uint32_t kRates[] = {5512, 11025, 22050, 44100};
  SoundEncoding e;
  e.format = SoundFormatFrom(static_cast<std::uint8_t>(format_byte >> 4));
  e.rate = kRates[(format_byte >> 2) & 3];
  e.sixteen_bit = (format_byte & 2) != 0;
  e.stereo = (format_byte & 1) != 0;
  // Runs after the rate bits are decoded, to override them: 0xB2 is Speex with rate index 0, so
  // 5512 becomes 16000. Plain kNellymoser and unknown formats keep the rate from the bits.
  switch (e.format.value_or(SoundFormat::kPcm)) {
    case SoundFormat::kNellymoser16k:
    case SoundFormat::kSpeex: e.rate = 16000; break;
    case SoundFormat::kNellymoser8k:
    case SoundFormat::kAlaw:
    case SoundFormat::kMulaw: e.rate = 8000; break;
    default: break;
  }
  return e;
}

SoundRecord ReadSound(const Tag& tag) {
  constexpr std::size_t kFixedBytes = 7;  // id, format byte, sample count
  if (tag.body.size() < kFixedBytes) {
    Problem short_body(ReadCode::kSoundTooShort, {.needed = kFixedBytes, .available = tag.body.size()});
    // A body of 2 to 6 bytes still yields the id; with 0 or 1 the problem goes out without a
    // character.
    if (const auto id = CharacterIdOf(tag)) short_body.Of(*id);
    throw ProblemError(std::move(short_body));
  }
  ByteReader body(tag.body);
  SoundRecord r;
  r.id = body.u16le();
  // Must come before the format byte is read, since `stored` begins with that byte.
  r.stored = ByteView(tag.body).subspan(body.position());
  r.encoding = DecodeSoundEncoding(body.u8());
  r.samples = body.u32le();
  // Skips no more than is left, so an MP3 body that ends inside the seek field gives empty data.
  if (r.encoding.format == SoundFormat::kMp3) body.skip(std::min<std::size_t>(2, body.remaining()));
  r.data = body.rest();
  return r;
}

SoundStreamHeadRecord ReadSoundStreamHead(const Tag& tag) {
  ByteReader body(tag.body);
  body.skip(1);  // the playback format
  SoundStreamHeadRecord r;
  r.encoding = DecodeSoundEncoding(body.u8());
  // A single leftover byte cannot hold the count and is ignored.
  if (body.remaining() >= 2) r.samples_per_block = body.u16le();
  return r;
}

SoundStreamBlockRecord ReadSoundStreamBlock(const Tag& tag, std::optional<SoundFormat> stream_format) {
  ByteReader body(tag.body);
  SoundStreamBlockRecord r;
  // A block does not state its own format, so the caller has to pass that of the stream. Without
  // it, the 4 count bytes of an MP3 block stay at the front of `data` and `samples` stays unset.
  if (stream_format == SoundFormat::kMp3) {
    r.samples = body.u16le();
    body.skip(2);  // the seek offset
  }
  r.data = body.rest();
  return r;
}

std::string_view VideoCodecName(VideoCodecId codec) {
  switch (codec) {
    case VideoCodecId::kSorensonH263: return "h263";
    case VideoCodecId::kScreenVideo: return "screen";
    case VideoCodecId::kVp6: return "vp6";
    case VideoCodecId::kVp6Alpha: return "vp6a";
    case VideoCodecId::kScreenVideo2: return "screen2";
    case VideoCodecId::kH264: return "h264";
  }
  return {};
}

VideoStreamRecord ReadVideoStream(const Tag& tag) {
  ByteReader body(tag.body);
  VideoStreamRecord r;
  r.id = body.u16le();
  r.frames = body.u16le();
  r.width = body.u16le();
  r.height = body.u16le();
  const std::uint8_t flags = body.u8();
  // Flags of 0x07 give deblocking 3 with smoothing on.
  r.deblocking = static_cast<std::uint8_t>((flags >> 1) & 7);
  r.smoothing = (flags & 1) != 0;
  r.codec_id = body.u8();
  // The raw byte is kept as well, so a codec of 9 can still be reported although `codec` is empty.
  r.codec = VideoCodecFrom(r.codec_id);
  return r;
}

VideoFrameRecord ReadVideoFrame(const Tag& tag) {
  ByteReader body(tag.body);
  VideoFrameRecord r;
  r.stream_id = body.u16le();
  r.frame = body.u16le();
  r.data = body.rest();
  return r;
}

BinaryDataRecord ReadBinaryData(const Tag& tag) {
  ByteReader body(tag.body);
  BinaryDataRecord r;
  r.id = body.u16le();
  body.skip(4);  // reserved
  r.data = body.rest();
  return r;
}

SpriteRecord ReadSprite(const Tag& tag) {
  ByteReader body(tag.body);
  SpriteRecord r;
  r.id = body.u16le();
  r.frames = body.u16le();
  // The nested tags are not looked into, so damage among them does not show here.
  r.tags = body.rest();
  return r;
}

}  // namespace quarrimo
