// SPDX-License-Identifier: GPL-3.0-or-later
// The typed records of the media tags: each family's body read once into
// its fields, and a body too short for its record refused with a typed
// problem that says where and how much was missing.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "swf/records.h"
#include "swf_builder.h"

namespace quarrimo {
namespace {

using test::Bytes;
using test::Concat;
using test::Repeat;
using test::U16;
using test::U32;
using test::U8;

// The records point into `body`, which must outlive them.
Tag TagOf(std::uint16_t code, const Bytes& body) { return Tag{code, 40, ByteView(body)}; }

// Copies the viewed bytes into a container of their own, so that EXPECT_EQ compares contents and
// not where the record points.
Bytes Of(ByteView view) { return Bytes(view.begin(), view.end()); }

// Codes 20 and 36 go through the same reader with the same layout: id, format, width, height, then
// a colour table size for format 3 alone, then the data, which the reader hands back still
// compressed.
TEST(Records, LosslessBitmapsOfBothTags) {
  const Bytes data = test::ZlibCompress(Bytes(64, 7));
  // The header is 2 + 1 + 2 + 2 + 1 = 8 bytes. Its last byte holds the table size less one, so 15
  // stands for 16 entries.
  const Bytes mapped = Concat({U16(7), U8(3), U16(300), U16(200), U8(15), data});
  const LosslessBitmapRecord a = ReadLosslessBitmap(TagOf(20, mapped));
  EXPECT_EQ(a.id, 7);
  EXPECT_EQ(a.format, BitmapFormat::kColourMapped8);
  EXPECT_EQ(a.width, 300);
  EXPECT_EQ(a.height, 200);
  EXPECT_EQ(a.palette_entries, 16);
  EXPECT_EQ(Of(a.data), data);

  // Formats without a colour table have their data right after the height;
  // a format no reader knows is read all the same, as no format.
  for (const auto& [value, format] : {std::pair{std::uint8_t{5}, std::optional(BitmapFormat::kRgb24)},
                                      std::pair{std::uint8_t{9}, std::optional<BitmapFormat>()}}) {
    // There is no table size byte here: a reader that took one anyway would lose the first byte of
    // `data`. The id is the largest 16 bits hold, and a height of 0 is passed on rather than
    // refused.
    const Bytes body = Concat({U16(65535), U8(value), U16(1), U16(0), data});
    const LosslessBitmapRecord b = ReadLosslessBitmap(TagOf(36, body));
    EXPECT_EQ(b.id, 65535);
    EXPECT_EQ(b.format, format);
    EXPECT_EQ(b.height, 0);
    EXPECT_EQ(b.palette_entries, 0);
    EXPECT_EQ(Of(b.data), data);
  }
  // The largest table: 255 + 1 = 256 no longer fits in a byte, so the field has to be wider than
  // the one it is read from. The body ends right after the size byte, and having no data is no
  // problem.
  const Bytes full_palette = Concat({U16(1), U8(3), U16(1), U16(1), U8(255)});
  EXPECT_EQ(ReadLosslessBitmap(TagOf(20, full_palette)).palette_entries, 256);
}

TEST(Records, JpegFamily) {
  const Bytes jpeg = Concat({Bytes{0xFF, 0xD8}, Repeat(0x33, 20), Bytes{0xFF, 0xD9}});
  const Bytes alpha = test::ZlibCompress(Bytes(16, 0x80));
  // The offset is counted from the first byte of the picture, not of the body: 2 + 20 + 2 = 24
  // here. In the JPEG4 row it therefore does not include the deblocking field that stands between
  // it and the picture.
  const auto offset = static_cast<std::uint32_t>(jpeg.size());
  struct Case {
    const char* name;
    std::uint16_t code;
    Bytes body;
    Bytes data, alpha;
    // Empty for the tags that have no such field, which keeps them apart from a stored value of 0.
    std::optional<std::uint16_t> deblocking;
  };
  // The tag code alone chooses the layout. An offset of 24 with just 24 bytes left gives an empty
  // alpha plane, and one past the end gives the whole rest to the picture; neither is refused.
  const Case cases[] = {
      {"DefineBits", 6, Concat({U16(3), jpeg}), jpeg, {}, std::nullopt},
      {"DefineBitsJPEG2", 21, Concat({U16(3), jpeg}), jpeg, {}, std::nullopt},
      {"DefineBitsJPEG3", 35, Concat({U16(3), U32(offset), jpeg, alpha}), jpeg, alpha, std::nullopt},
      {"DefineBitsJPEG3 without an alpha plane", 35, Concat({U16(3), U32(offset), jpeg}), jpeg, {}, std::nullopt},
      {"DefineBitsJPEG3 whose AlphaDataOffset lies past the body", 35, Concat({U16(3), U32(0xFFFFFFF0u), jpeg}), jpeg,
       {}, std::nullopt},
      {"DefineBitsJPEG4", 90, Concat({U16(3), U32(offset), U16(0x0180), jpeg, alpha}), jpeg, alpha, 0x0180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JpegRecord r = ReadJpeg(TagOf(c.code, c.body));
    EXPECT_EQ(r.id, 3);
    EXPECT_EQ(Of(r.data), c.data);
    EXPECT_EQ(Of(r.alpha), c.alpha);
    EXPECT_EQ(r.deblocking, c.deblocking);
  }

  // The start marker FF D8 and the end marker FF D9 are taken off, leaving the middle four of
  // eight bytes. An empty body, or one cut short after its start marker, gives no tables and no
  // problem.
  const Bytes tables{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x02, 0xFF, 0xD9};
  EXPECT_EQ(Of(ReadJpegTables(TagOf(8, tables))), (Bytes{0xFF, 0xDB, 0x00, 0x02}));
  EXPECT_TRUE(ReadJpegTables(TagOf(8, {})).empty());
  EXPECT_TRUE(ReadJpegTables(TagOf(8, {0xFF, 0xD8, 0xFF})).empty());
}

// Format byte: format in bits 7-4, rate bits 3-2, 16-bit bit 1, stereo bit 0.
TEST(Records, SoundEncodingsAndTheirFixedRates) {
  struct Case {
    std::uint8_t format_byte;
    SoundFormat format;
    const char* name;
    std::uint32_t rate;
    int channels, bits;
  };
  // 0x2B is 0010 10 1 1: format 2, rate bits 2, 16 bits, stereo. Rate bits 0 to 3 give 5512,
  // 11025, 22050 and 44100 where the format leaves the choice. 0x75 has rate bits 1, which would
  // be 11025, but its format fixes 8000 and still heeds the stereo flag.
  const Case cases[] = {
      {0x02, SoundFormat::kPcm, "pcm", 5512, 1, 16},
      {0x14, SoundFormat::kAdpcm, "adpcm", 11025, 1, 8},
      {0x2B, SoundFormat::kMp3, "mp3", 22050, 2, 16},
      {0x3F, SoundFormat::kPcmLittleEndian, "pcm-le", 44100, 2, 16},
      // Nellymoser and Speex are mono whatever the flag says; three formats
      // have one rate whatever the rate bits say.
      {0x47, SoundFormat::kNellymoser16k, "nellymoser-16k", 16000, 1, 16},
      {0x5F, SoundFormat::kNellymoser8k, "nellymoser-8k", 8000, 1, 16},
      {0x6B, SoundFormat::kNellymoser, "nellymoser", 22050, 1, 16},
      {0x75, SoundFormat::kAlaw, "alaw", 8000, 2, 8},
      {0x8E, SoundFormat::kMulaw, "mulaw", 8000, 1, 16},
      {0xBF, SoundFormat::kSpeex, "speex", 16000, 1, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SoundEncoding e = DecodeSoundEncoding(c.format_byte);
    EXPECT_EQ(e.format, c.format);
    // ASSERT and not EXPECT: the next check dereferences the optional, which must not happen when
    // it is empty.
    ASSERT_TRUE(e.format);
    EXPECT_EQ(SoundFormatName(*e.format), c.name);
    EXPECT_EQ(e.rate, c.rate);
    EXPECT_EQ(e.Channels(), c.channels);
    EXPECT_EQ(e.Bits(), c.bits);
  }
  // The upper four bits are 9, 10 and 15, which give no format instead of an exception. The values
  // are ints so that a failure prints a number, not a character.
  for (const int unknown : {0x90, 0xAE, 0xF0}) {
    EXPECT_EQ(DecodeSoundEncoding(static_cast<std::uint8_t>(unknown)).format, std::nullopt) << unknown;
  }
}

TEST(Records, Sounds) {
  // An MP3 event sound's data opens with a seek field that is no sound.
  const Bytes frames = Repeat(0x5A, 10);
  // The fixed part is 2 + 1 + 4 = 7 bytes, then come 2 bytes of seek field. `data` starts at byte
  // 9, while `stored` keeps everything after the id: format byte, sample count and seek field too.
  const Bytes mp3 = Concat({U16(4), U8(0x2F), U32(1152), U16(0), frames});
  const SoundRecord a = ReadSound(TagOf(14, mp3));
  EXPECT_EQ(a.id, 4);
  EXPECT_EQ(a.encoding.format, SoundFormat::kMp3);
  EXPECT_EQ(a.samples, 1152u);
  EXPECT_EQ(Of(a.data), frames);
  EXPECT_EQ(Of(a.stored), Bytes(mp3.begin() + 2, mp3.end()));
  // 0x3E is format 3, which has no seek field, so its data starts at byte 7.
  const Bytes pcm = Concat({U16(5), U8(0x3E), U32(5), frames});
  EXPECT_EQ(Of(ReadSound(TagOf(14, pcm)).data), frames);
  // Seven bytes are the least a sound may have. An MP3 sound that ends there has no seek field to
  // skip and comes back empty rather than refused.
  EXPECT_TRUE(ReadSound(TagOf(14, Concat({U16(6), U8(0x2F), U32(0)}))).data.empty());

  // The encoding comes from the second byte: the first, 0x0E, has format 0 and would not give MP3.
  const SoundStreamHeadRecord head = ReadSoundStreamHead(TagOf(45, Concat({U8(0x0E), U8(0x2F), U16(576), U16(0)})));
  EXPECT_EQ(head.encoding.format, SoundFormat::kMp3);
  EXPECT_EQ(head.encoding.rate, 44100u);
  EXPECT_EQ(head.samples_per_block, 576);
  EXPECT_EQ(ReadSoundStreamHead(TagOf(18, {0x0E, 0x3A})).samples_per_block, std::nullopt) << "a head cut short";

  // A block does not say what format it is in, so the caller passes it. The same 14 bytes are read
  // as MP3, with 4 bytes of counts before the sound, and as ADPCM, where all of them are data.
  const Bytes block = Concat({U16(576), U16(0), frames});
  const SoundStreamBlockRecord mp3_block = ReadSoundStreamBlock(TagOf(19, block), SoundFormat::kMp3);
  EXPECT_EQ(mp3_block.samples, 576);
  EXPECT_EQ(Of(mp3_block.data), frames);
  const SoundStreamBlockRecord adpcm_block = ReadSoundStreamBlock(TagOf(19, block), SoundFormat::kAdpcm);
  EXPECT_EQ(adpcm_block.samples, std::nullopt);
  EXPECT_EQ(Of(adpcm_block.data), block);
}

TEST(Records, VideoBinaryDataAndSprites) {
  // Flags: 4 reserved bits, deblocking 2, smoothing on.
  const VideoStreamRecord v =
      ReadVideoStream(TagOf(60, Concat({U16(9), U16(139), U16(600), U16(400), U8(0x05), U8(4)})));
  EXPECT_EQ(v.id, 9);
  EXPECT_EQ(v.frames, 139);
  EXPECT_EQ(v.width, 600);
  EXPECT_EQ(v.height, 400);
  // 0x05 is 0000 010 1: the three bits above the lowest give 2, and the lowest is the smoothing.
  EXPECT_EQ(v.deblocking, 2);
  EXPECT_TRUE(v.smoothing);
  EXPECT_EQ(v.codec, VideoCodecId::kVp6);
  EXPECT_EQ(VideoCodecName(*v.codec), "vp6");
  const VideoStreamRecord unknown =
      ReadVideoStream(TagOf(60, Concat({U16(9), U16(1), U16(6), U16(4), U8(0), U8(9)})));
  // An unknown codec is no problem for the reader: the typed value stays empty and the raw number
  // is kept beside it.
  EXPECT_EQ(unknown.codec, std::nullopt);
  EXPECT_EQ(unknown.codec_id, 9);

  const Bytes picture = Repeat(0x77, 12);
  const Bytes frame = Concat({U16(9), U16(3), picture});
  const VideoFrameRecord f = ReadVideoFrame(TagOf(61, frame));
  EXPECT_EQ(f.stream_id, 9);
  EXPECT_EQ(f.frame, 3);
  EXPECT_EQ(Of(f.data), picture);

  // Four reserved bytes follow the id, so the data starts at byte 6.
  const Bytes binary = Concat({U16(8), U32(0), picture});
  const BinaryDataRecord d = ReadBinaryData(TagOf(87, binary));
  EXPECT_EQ(d.id, 8);
  EXPECT_EQ(Of(d.data), picture);

  // The sprite's tags come back as one unparsed run of bytes, the closing zero tag included.
  const Bytes tags = Concat({test::TagBytes(14, Repeat(1, 9)), U16(0)});
  const Bytes sprite = Concat({U16(2), U16(5), tags});
  const SpriteRecord s = ReadSprite(TagOf(39, sprite));
  EXPECT_EQ(s.id, 2);
  EXPECT_EQ(s.frames, 5);
  EXPECT_EQ(Of(s.tags), tags);
}

// Every family's body cut short: refused with the problem that says where
// (the offset within the body) and how much was missing. A sound names
// itself when its id is there.
TEST(Records, ShortBodiesAreRefusedWithATypedProblem) {
  using Read = std::function<void(const Tag&)>;
  const Read lossless = [](const Tag& t) { ReadLosslessBitmap(t); };
  const Read jpeg = [](const Tag& t) { ReadJpeg(t); };
  const Read sound = [](const Tag& t) { ReadSound(t); };
  struct Case {
    const char* name;
    std::uint16_t code;
    Bytes body;
    Read read;
    ProblemCode problem;
    ProblemFigures figures;
    // Given in one row only, the sound whose id could be read. A truncated tag names no character
    // even when its id was whole, as in the first row.
    std::optional<std::uint16_t> character = std::nullopt;
  };
  const ProblemCode truncated = ReadCode::kTagTruncated;
  // Truncation is counted from the field that did not fit: after an id and a format byte the width
  // starts at offset 3, needs 2 bytes and finds 1. A sound that is too short is measured as a
  // whole instead, with 7 bytes needed and no offset set.
  const Case cases[] = {
      {"bitmap cut inside its width", 20, {1, 0, 5, 2}, lossless, truncated, {.offset = 3, .needed = 2, .available = 1}},
      {"format 3 bitmap without its colour table size", 36, Concat({U16(1), U8(3), U16(2), U16(2)}), lossless,
       truncated, {.offset = 7, .needed = 1, .available = 0}},
      {"DefineBits without its id", 6, {1}, jpeg, truncated, {.offset = 0, .needed = 2, .available = 1}},
      {"JPEG3 cut inside its AlphaDataOffset", 35, Concat({U16(1), U8(0)}), jpeg, truncated,
       {.offset = 2, .needed = 4, .available = 1}},
      {"JPEG4 without its deblocking", 90, Concat({U16(1), U32(0), U8(0)}), jpeg, truncated,
       {.offset = 6, .needed = 2, .available = 1}},
      {"sound of 6 bytes", 14, Concat({U16(3), U8(0x2F), U16(0), U8(0)}), sound, ReadCode::kSoundTooShort,
       {.needed = 7, .available = 6}, 3},
      {"sound without its id", 14, {3}, sound, ReadCode::kSoundTooShort, {.needed = 7, .available = 1}},
      {"stream head of one byte", 18, {0x0E}, [](const Tag& t) { ReadSoundStreamHead(t); }, truncated,
       {.offset = 1, .needed = 1, .available = 0}},
      {"MP3 block cut inside its counts", 19, {1, 2, 3},
       [](const Tag& t) { ReadSoundStreamBlock(t, SoundFormat::kMp3); }, truncated,
       {.offset = 2, .needed = 2, .available = 1}},
      {"video stream without its codec", 60, Concat({U16(1), U16(1), U16(8), U16(8), U8(0)}),
       [](const Tag& t) { ReadVideoStream(t); }, truncated, {.offset = 9, .needed = 1, .available = 0}},
      {"video frame cut inside its number", 61, {1, 0, 0}, [](const Tag& t) { ReadVideoFrame(t); }, truncated,
       {.offset = 2, .needed = 2, .available = 1}},
      {"binary data cut inside its reserved bytes", 87, Concat({U16(1), U16(0), U8(0)}),
       [](const Tag& t) { ReadBinaryData(t); }, truncated, {.offset = 2, .needed = 4, .available = 3}},
      {"sprite without its frame count", 39, U16(1), [](const Tag& t) { ReadSprite(t); }, truncated,
       {.offset = 2, .needed = 2, .available = 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.read(TagOf(c.code, c.body));
      // Reached only when the reader returns normally. It does not end the test, so the remaining
      // rows still run.
      ADD_FAILURE() << "read without a problem";
    } catch (const ProblemError& e) {
      EXPECT_EQ(e.problem().code, c.problem);
      EXPECT_EQ(e.problem().figures, c.figures);
      EXPECT_EQ(e.problem().character, c.character);
    }
  }
}

}  // namespace
}  // namespace quarrimo
