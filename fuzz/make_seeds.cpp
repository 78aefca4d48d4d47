// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzzer's seed movies into a folder: one small movie per tag
// family, each plain and compressed, built with the test builder (with sound
// and video from real encoders when ffmpeg is on the PATH), small forms of
// the hostile movies that once broke the bounds, a movie as a gzip member
// (for the check of that wrapping), plus a plain copy of every compressed
// movie in the corpus folder (when one is given), so the fuzzer can reach
// real tags without first breaking zlib.
//   quarrimo_fuzz_seeds OUT_DIR [CORPUS_DIR]

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "bit_writer.h"
#include "jpeg_fixtures.h"
#include "media_fixtures.h"
#include "swf_builder.h"

using namespace quarrimo::test;
namespace fs = std::filesystem;

namespace {

Bytes EncodeJpeg(int w, int h) { return EncodeJpeg(TestPicture(w, h)); }

// Splits a whole JPEG the way DefineBits stores it: the quantisation and
// Huffman tables (between SOI and EOI) apart from the image without them.
void SplitTables(const Bytes& jpeg, Bytes& tables, Bytes& image) {
  const Bytes soi{0xFF, 0xD8}, eoi{0xFF, 0xD9};
  tables = soi;
  image = soi;
  std::size_t p = 2;
  while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF && jpeg[p + 1] != 0xDA) {
    const std::size_t len = 2 + (static_cast<std::size_t>(jpeg[p + 2]) << 8 | jpeg[p + 3]);
    Bytes& to = (jpeg[p + 1] == 0xDB || jpeg[p + 1] == 0xC4) ? tables : image;
    to.insert(to.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(p),
              jpeg.begin() + static_cast<std::ptrdiff_t>(p + len));
    p += len;
  }
  image.insert(image.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(p), jpeg.end());
  tables.insert(tables.end(), eoi.begin(), eoi.end());
}

Bytes Lossless(std::uint16_t id, std::uint8_t format, std::uint16_t w, std::uint16_t h) {
  Bytes raw;
  if (format == 3) {
    raw = Concat({Bytes{0x10, 0x20, 0x30, 0xFF, 0x00, 0x80}, Repeat(1, std::size_t{(w + 3u) / 4u * 4u} * h)});
    return Concat({U16(id), U8(format), U16(w), U16(h), U8(1), ZlibCompress(raw)});
  }
  const std::size_t row = format == 4 ? 2u * ((w + 1u) / 2u * 2u) : 4u * w;
  for (std::size_t i = 0; i < row * h; ++i) raw.push_back(static_cast<std::uint8_t>(i * 13));
  return Concat({U16(id), U8(format), U16(w), U16(h), ZlibCompress(raw)});
}

Bytes DefineSound(std::uint16_t id, std::uint8_t format_code, std::size_t data) {
  return Concat({U16(id), U8(static_cast<std::uint8_t>(format_code << 4 | 0x0E)), U32(100), Repeat(0x55, data)});
}

Bytes StreamHead(std::uint8_t format_code, bool latency) {
  const auto fmt = static_cast<std::uint8_t>(format_code << 4 | 0x0E);
  return latency ? Concat({U8(fmt), U8(fmt), U16(576), U16(0)}) : Concat({U8(fmt), U8(fmt), U16(576)});
}

Bytes StreamBlock(std::size_t payload) { return Concat({U16(576), U16(0), Repeat(0xAA, payload)}); }

struct Seed {
  std::string name;
  SwfBuilder movie;
};

// The vector and timeline tags the corpus lacks or holds few of, each with
// its optional parts: DefineShape4 with a focal gradient and a stroke filled
// with a bitmap, DefineMorphShape2, DefineFont with DefineFontInfo,
// DefineFont3 with a layout, DefineFont4, DefineText2, DefineEditText,
// DefineButton and DefineButton2 with a filter, their colour transform and
// sounds, PlaceObject 1 and 3, RemoveObject, FrameLabel.
SwfBuilder VectorTags() {
  BitWriter glyph;
  glyph.Ub(1, 4).Ub(0, 4);
  ShapeRecordWriter(glyph, 1, 0).StyleChange({.move_to = std::pair{0, 0}, .fill1 = 1}).Line(400, 0).Curve(0, 400, -400, 0)
      .End();
  const Bytes outline = glyph.Take();

  BitWriter shape;
  shape.U16(1);
  WriteRect(shape, -200, 200, -200, 200);
  WriteRect(shape, -190, 190, -190, 190);
  shape.U8(0x07).U8(1).U8(0x13);
  WriteMatrix(shape, {.scale = std::pair{1 << 15, 1 << 15}, .rotate = std::pair{100, -100}, .tx = 3, .ty = 4});
  shape.U8(0x52).U8(0).Rgba(255, 0, 0, 255).U8(255).Rgba(0, 0, 255, 128).U16(0x0080);
  shape.U8(1).U16(40).U8(0x28).U8(0x06).U16(0x0300).U8(0x40).U16(65535);
  WriteMatrix(shape, {});
  shape.Ub(1, 4).Ub(1, 4);
  ShapeRecordWriter(shape, 1, 1).StyleChange({.move_to = std::pair{-190, -190}, .fill0 = 1, .line = 1}).Line(380, 0)
      .Line(0, 380).Line(-380, 380).Curve(-10, -200, 10, -200).End();

  BitWriter morph;
  morph.U16(2);
  for (int i = 0; i < 4; ++i) WriteRect(morph, 0, 100 * (i + 1), 0, 100);
  morph.U8(0x01);
  BitWriter morph_rest;
  morph_rest.U8(1).U8(0x10);
  WriteMatrix(morph_rest, {});
  WriteMatrix(morph_rest, {.tx = 50});
  morph_rest.U8(1).U8(0).Rgba(1, 2, 3, 4).U8(255).Rgba(5, 6, 7, 8);
  morph_rest.U8(1).U16(20).U16(60).U8(0x20).U8(0x00).U16(0x0100).Rgba(0, 0, 0, 255).Rgba(255, 255, 255, 255);
  morph_rest.Ub(1, 4).Ub(1, 4);
  ShapeRecordWriter(morph_rest, 1, 1).StyleChange({.move_to = std::pair{0, 0}, .fill0 = 1, .line = 1}).Line(100, 0)
      .End();
  const std::size_t start_edges = morph_rest.size();
  morph_rest.Ub(0, 4).Ub(0, 4);
  ShapeRecordWriter(morph_rest, 0, 0).MoveTo(10, 10).Line(300, 0).End();
  const Bytes rest = morph_rest.Take();
  morph.U32(static_cast<std::uint32_t>(start_edges)).Raw(rest);

  const Bytes font1 = Concat({U16(3), U16(2), outline});
  const Bytes info = Concat({U16(3), U8(4), Text("Mono"), U8(0x14), Text("a")});
  const auto outline_size = static_cast<std::uint32_t>(outline.size());
  BitWriter font3;
  font3.U16(4).U8(0x8C).U8(1).U8(4).Raw(Text("Sans")).U16(1).U32(8).U32(8 + outline_size).Raw(outline).U16('a');
  font3.U16(1000).U16(200).S16(0).S16(500);
  WriteRect(font3, 0, 400, -400, 0);
  font3.U16(1).U16('a').U16('a').S16(-20);
  const Bytes font4 = Concat({U16(5), U8(0x04), Text("Cff"), U8(0), Text("OTTO")});

  BitWriter text;
  text.U16(6);
  WriteRect(text, 0, 1000, -500, 0);
  WriteMatrix(text, {.tx = 100, .ty = 400});
  text.U8(1).U8(10).U8(0x8F).U16(4).Rgba(0, 0, 0, 255).S16(0).S16(0).U16(400).U8(2);
  text.Ub(0, 1).Sb(-300, 10).Ub(1, 1).Sb(400, 10);
  text.U8(0);
  BitWriter edit;
  edit.U16(7);
  WriteRect(edit, 0, 2000, 0, 400);
  edit.U8(0xFF).U8(0x2F).U16(4).U16(240).Rgba(0, 0, 0, 255).U16(10).U8(1).U16(0).U16(0).U16(0).S16(0);
  edit.String("field").String("<p>text</p>");

  BitWriter button;
  button.U16(8).U8(0x0F).U16(1).U16(1);
  WriteMatrix(button, {});
  button.U8(0).U8(0);
  BitWriter button2;
  button2.U16(9).U8(0).U16(0).U8(0x3F).U16(1).U16(1);
  WriteMatrix(button2, {});
  WriteCxform(button2, {.mult = std::array{256, 256, 256, 128}}, true);
  button2.U8(1).U8(1).U32(4 << 16).U32(4 << 16).U8(1 << 3).U8(3).U8(0);
  BitWriter cxform;
  cxform.U16(8);
  WriteCxform(cxform, {.add = std::array{10, 20, 30, 0}}, false);
  const Bytes sound_info = Concat({U8(0x0D), U32(5), U16(2), U8(1), U32(0), U16(0x8000), U16(0x8000)});
  const Bytes button_sound = Concat({U16(8), U16(10), sound_info, U16(0), U16(0), U16(10), U8(0)});

  BitWriter place1;
  place1.U16(1).U16(1);
  WriteMatrix(place1, {.tx = 200, .ty = 200});
  WriteCxform(place1, {.mult = std::array{128, 128, 128, 0}}, false);
  BitWriter place3;
  place3.U8(0x7E).U8(0x7F).U16(2).String("Sym").U16(2);
  WriteMatrix(place3, {.scale = std::pair{1 << 16, -(1 << 16)}});
  WriteCxform(place3, {.add = std::array{0, 0, 0, -128}}, true);
  place3.U16(100).String("clip").U16(5);
  place3.U8(2).U8(2).Rgba(0, 255, 0, 255).U32(6 << 16).U32(6 << 16).U16(0x0100).U8(0x21).U8(6);
  for (int i = 0; i < 20; ++i) place3.U32(i % 6 == 0 ? 0x3F800000u : 0u);
  place3.U8(3).U8(1).U8(1).Rgba(255, 255, 255, 0);

  return SwfBuilder()
      .Tag(83, shape.Take())
      .Tag(84, morph.Take())
      .Tag(10, font1)
      .Tag(13, info)
      .Tag(75, font3.Take())
      .Tag(91, font4)
      .Tag(33, text.Take())
      .Tag(37, edit.Take())
      .Tag(7, button.Take())
      .Tag(34, button2.Take())
      .Tag(23, cxform.Take())
      .Tag(17, button_sound)
      .Tag(4, place1.Take())
      .Tag(70, place3.Take())
      .Tag(43, Concat({Text("start"), U8(0), U8(1)}))
      .Tag(1, {})
      .Tag(5, Concat({U16(1), U16(1)}))
      .Tag(28, U16(2))
      .End();
}

std::vector<Seed> Seeds() {
  const Bytes jpeg = EncodeJpeg(16, 8);
  Bytes tables, image;
  SplitTables(jpeg, tables, image);
  const Bytes erroneous_header{0xFF, 0xD9, 0xFF, 0xD8};
  const Bytes jpeg3_data = Concat({erroneous_header, jpeg});
  const Bytes alpha = ZlibCompress(Repeat(0xFF, 16 * 8));
  const Bytes sprite_body = Concat({U16(1), U16(2), TagHeader(18, 4), StreamHead(2, false), TagHeader(19, 8),
                                    StreamBlock(4), TagHeader(14, 12), DefineSound(9, 1, 5), U16(0)});

  std::vector<Seed> seeds;
  seeds.push_back({"jpegtables-definebits", SwfBuilder().Tag(8, tables).LongTag(6, Concat({U16(3), image}))
                                                .LongTag(6, Concat({U16(4), image})).End()});
  seeds.push_back({"definebits-before-tables", SwfBuilder().LongTag(6, Concat({U16(3), image})).Tag(8, tables).End()});
  seeds.push_back({"definebitsjpeg2", SwfBuilder().LongTag(21, Concat({U16(5), erroneous_header, jpeg})).End()});
  seeds.push_back({"definebitsjpeg3-alpha",
                   SwfBuilder().LongTag(35, Concat({U16(12), U32(static_cast<std::uint32_t>(jpeg3_data.size())),
                                                    jpeg3_data, alpha}))
                       .End()});
  seeds.push_back({"lossless-formats", SwfBuilder().LongTag(20, Lossless(7, 3, 5, 3)).LongTag(20, Lossless(8, 4, 3, 2))
                                           .LongTag(20, Lossless(9, 5, 3, 2)).End()});
  seeds.push_back({"definesound", SwfBuilder().Tag(14, DefineSound(3, 2, 20)).Tag(14, DefineSound(4, 1, 9))
                                      .Tag(14, DefineSound(5, 6, 3)).End()});
  seeds.push_back({"sound-streams", SwfBuilder().Tag(19, StreamBlock(3)).Tag(18, StreamHead(2, true))
                                        .Tag(19, StreamBlock(10)).Tag(19, StreamBlock(10))
                                        .Tag(45, StreamHead(1, false)).Tag(19, StreamBlock(6)).End()});
  seeds.push_back({"sprite-with-sounds", SwfBuilder().Tag(39, sprite_body).Tag(20, Lossless(2, 5, 1, 1)).End()});
  // Full mode's readers: alpha bitmaps of both formats, JPEG4 with alpha,
  // binary data holding data, a picture and a movie, a sprite of definitions.
  const Bytes argb = ZlibCompress(Repeat(0x80, 4 * 4 * 3));
  const Bytes palette_bitmap = ZlibCompress(Concat({Repeat(0x40, 4 * 3), Repeat(1, 4 * 2)}));
  const Bytes embedded = SwfBuilder().Tag(14, DefineSound(21, 2, 4)).LongTag(20, Lossless(22, 5, 2, 2)).End().Cws();
  seeds.push_back({"full-mode", SwfBuilder()
                                    .Tag(36, Concat({U16(30), U8(5), U16(4), U16(3), argb}))
                                    .Tag(36, Concat({U16(31), U8(3), U16(3), U16(2), U8(2), palette_bitmap}))
                                    .LongTag(90, Concat({U16(32), U32(static_cast<std::uint32_t>(jpeg.size())),
                                                         U16(0), jpeg, alpha}))
                                    .Tag(87, Concat({U16(33), U32(0), Repeat(0x42, 12)}))
                                    .LongTag(87, Concat({U16(34), U32(0), jpeg}))
                                    .LongTag(87, Concat({U16(35), U32(0), embedded}))
                                    .Tag(39, Concat({U16(36), U16(1), TagHeader(14, 12), DefineSound(37, 1, 5),
                                                     U16(0)}))
                                    .End()});
  seeds.push_back({"vector-tags", VectorTags()});
  seeds.push_back({"everything", SwfBuilder()
                                     .Tag(8, tables).LongTag(6, Concat({U16(3), image}))
                                     .Tag(14, DefineSound(5, 2, 4)).Tag(18, StreamHead(2, false))
                                     .Tag(19, StreamBlock(5)).LongTag(20, Lossless(7, 3, 3, 2))
                                     .LongTag(21, Concat({U16(8), jpeg})).Tag(2, Repeat(0, 3)).End()});
  return seeds;
}

// Full mode's playable media, from real encoders when ffmpeg is on the PATH,
// so that the fuzzer starts from data that FFmpeg's decoders accept: event
// sounds of each decoded format, an ADPCM stream inside a sprite, and small
// video streams (one inside a sprite). The encoders write into `work`.
std::vector<Seed> MediaSeeds(const fs::path& work) {
  if (!HaveTool("ffmpeg")) {
    std::cerr << "no ffmpeg on the PATH: no seeds of encoded sound and video\n";
    return {};
  }
  fs::create_directories(work);
  const auto encode = [&](const std::string& name, const std::string& arguments) {
    return EncodeWithFfmpeg(work, name, arguments);
  };
  const EncodedMedia adpcm = encode("adpcm.flv", ToneInput(11025, 1, 3000) + " -c:a adpcm_swf -f flv");
  const EncodedMedia adpcm_stream = encode("adpcm2.flv", ToneInput(11025, 2, 4096 + 100) + " -c:a adpcm_swf -f flv");
  const EncodedMedia nelly = encode("nelly.flv", ToneInput(8000, 1, 1000) + " -c:a nellymoser -f flv");
  // Speex frames back to back in one packet, as a sound holds them.
  const EncodedMedia speex =
      encode("speex.flv", ToneInput(16000, 1, 1600) + " -c:a libspeex -frames_per_packet 8 -f flv");
  const EncodedMedia pcm = encode("pcm.wav", ToneInput(5512, 1, 200) + " -c:a pcm_s16le");
  const EncodedMedia alaw = encode("alaw.wav", ToneInput(5512, 1, 200) + " -c:a pcm_alaw");
  const EncodedMedia h263 = encode("h263.flv", PictureInput(32, 24, 3) + " -c:v flv -f flv");
  const EncodedMedia screen = encode("screen.flv", PictureInput(32, 16, 2) + " -c:v flashsv -pix_fmt bgr24 -f flv");
  const EncodedMedia avc = encode("avc.flv", PictureInput(32, 16, 3) + " -c:v libx264 -bf 1 -f flv");

  std::vector<Seed> seeds;
  seeds.push_back({"playable-sounds",
                   SwfBuilder()
                       .Raw(DefineSoundTag(1, 0x16, 3000, adpcm.Joined()))
                       .Raw(DefineSoundTag(2, 0x52, 1000, nelly.Joined()))
                       .Raw(DefineSoundTag(3, 0xB2, 1600, speex.Joined()))
                       .Raw(DefineSoundTag(4, 0x02, 200, pcm.Joined()))
                       .Raw(DefineSoundTag(5, 0x72, 200, alaw.Joined()))
                       .Raw(SpriteTag(6, 2, Concat({StreamHeadTag(0x17, 4096),
                                                     StreamBlockTags(0x17, adpcm_stream.packets, 4096)})))
                       .End()});
  seeds.push_back({"video-streams", SwfBuilder()
                                        .Raw(VideoStreamTags(1, 2, 32, 24, h263))
                                        .Raw(VideoStreamTags(2, 3, 32, 16, screen))
                                        .Raw(SpriteTag(3, 3, VideoStreamTags(4, 7, 32, 16, avc)))
                                        .End()});
  // A stream whose second frame is cut short: kept without it.
  EncodedMedia damaged = encode("h263-damaged.flv", PictureInput(32, 24, 6) + " -c:v flv -f flv");
  if (damaged.packets.size() > 1) damaged.packets[1].resize(3);
  seeds.push_back({"video-damaged-frame", SwfBuilder().Raw(VideoStreamTags(1, 2, 32, 24, damaged)).End()});
  return seeds;
}

bool Write(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The plain form of a compressed movie: its header with "FWS", then the
// inflated rest. Nothing when the file is no compressed movie or is damaged.
bool Decompressed(const Bytes& cws, Bytes& fws) {
  if (cws.size() < 9 || cws[0] != 'C' || cws[1] != 'W' || cws[2] != 'S') return false;
  const uLong length = static_cast<uLong>(cws[4]) | static_cast<uLong>(cws[5]) << 8 |
                       static_cast<uLong>(cws[6]) << 16 | static_cast<uLong>(cws[7]) << 24;
  if (length < 8 || length > (64u << 20)) return false;
  fws.assign(cws.begin(), cws.begin() + 8);
  fws[0] = 'F';
  fws.resize(length);
  uLongf produced = length - 8;
  uLong used = static_cast<uLong>(cws.size() - 8);
  if (uncompress2(fws.data() + 8, &produced, cws.data() + 8, &used) != Z_OK) return false;
  fws.resize(8 + produced);
  return true;
}

// Hostile movies, written as they are: the fan-out of embedded movies 8 ×
// 8 levels deep, a compressed body of 64 MiB of zeros, a ZWS whose LZMA
// properties the decoder refuses, and a movie of more items than most.
std::vector<std::pair<std::string, Bytes>> HostileSeeds() {
  std::vector<std::pair<std::string, Bytes>> hostile;
  hostile.emplace_back("hostile-fan-out", FanOutMovie(8, 8));
  hostile.emplace_back("hostile-fan-out-small", FanOutMovie(3, 3));
  hostile.emplace_back("hostile-zero-body", ZeroBodyCws(64u << 20));
  Bytes zws = SwfBuilder().Tag(14, DefineSound(1, 2, 16)).End().Zws();
  zws[12] = 0xFF;  // lc/lp/pb beyond what LZMA allows
  hostile.emplace_back("hostile-lzma-properties", zws);
  SwfBuilder many;
  for (std::uint16_t id = 1; id <= 2000; ++id) many.Tag(14, DefineSound(id, 2, 1));
  hostile.emplace_back("hostile-many-items", many.End().Cws());

  // Small forms of the movies that once broke the bounds, each with the
  // streams that every inflater is checked on: JPEG3 pictures with alpha
  // planes (one whole, one short, one damaged in its middle), ...
  const Bytes jpeg = EncodeJpeg(48, 32);
  const Bytes alpha = Repeat(0x80, std::size_t{48} * 32);
  Bytes damaged = ZlibCompress(alpha);
  damaged[damaged.size() / 2] ^= 0x5A;
  const Bytes short_alpha = ZlibCompress(Bytes(alpha.begin(), alpha.begin() + 700));
  SwfBuilder alpha_pictures;
  std::uint16_t id = 0;
  for (const Bytes& plane : {ZlibCompress(alpha), short_alpha, damaged})
    alpha_pictures.LongTag(35, Concat({U16(++id), U32(static_cast<std::uint32_t>(jpeg.size())), jpeg, plane}));
  alpha_pictures.LongTag(90, Concat({U16(++id), U32(static_cast<std::uint32_t>(jpeg.size())), U16(0x0100), jpeg,
                                     ZlibCompress(alpha)}));
  hostile.emplace_back("bounds-jpeg3-alpha", alpha_pictures.End().Cws());
  // ... JPEGTables padded far beyond its tables, shared by many images, ...
  Bytes tables, image;
  SplitTables(jpeg, tables, image);
  tables.insert(tables.end() - 2, std::size_t{64} << 10, 0);
  SwfBuilder amplified;
  amplified.LongTag(8, tables);
  for (std::uint16_t i = 1; i <= 200; ++i) amplified.Tag(6, Concat({U16(i), image}));
  hostile.emplace_back("bounds-jpegtables-amplified", amplified.End().Cws());
  // ... large bitmaps of zero rows whose zlib data is short, whole, or
  // damaged past its first rows ...
  const Bytes zero_rows = ZlibCompress(Bytes(std::size_t{2000} * 4 * 500, 0), 9);
  Bytes broken = zero_rows;
  broken[broken.size() / 2] ^= 0xFF;
  SwfBuilder large;
  large.LongTag(20, Concat({U16(1), U8(5), U16(2000), U16(500), zero_rows}));
  large.LongTag(20, Concat({U16(2), U8(5), U16(2000), U16(2000), zero_rows}));
  large.LongTag(36, Concat({U16(3), U8(5), U16(2000), U16(500), broken}));
  large.LongTag(36, Concat({U16(4), U8(3), U16(2000), U16(500), U8(0), zero_rows}));
  hostile.emplace_back("bounds-large-lossless", large.End().Cws());
  // ... and embedded movies ten to a level.
  hostile.emplace_back("bounds-fan-out-ten", FanOutMovie(2, 10));
  return hostile;
}

// The browser caches hold HTTP bodies gzip-wrapped: a movie as a gzip
// member, for the inflaters' check of that wrapping.
Bytes GzipOf(const Bytes& data) {
  z_stream zs{};
  if (deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  Bytes out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32);
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return rc == Z_STREAM_END ? out : Bytes{};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: quarrimo_fuzz_seeds OUT_DIR [CORPUS_DIR]\n";
    return 2;
  }
  const fs::path out = argv[1];
  fs::create_directories(out);
  int written = 0;
  std::vector<Seed> seeds = Seeds();
  const fs::path work = out / "encoder-work";
  try {
    for (Seed& s : MediaSeeds(work)) seeds.push_back(std::move(s));
  } catch (const std::exception& e) {
    std::cerr << "no seeds of encoded sound and video: " << e.what() << "\n";
  }
  fs::remove_all(work);
  for (const Seed& s : seeds) {
    written += Write(out / (s.name + "-fws.swf"), s.movie.Fws());
    written += Write(out / (s.name + "-cws.swf"), s.movie.Cws());
    written += Write(out / (s.name + "-zws.swf"), s.movie.Zws());
  }
  for (const auto& [name, movie] : HostileSeeds()) written += Write(out / (name + ".swf"), movie);
  written += Write(out / "gzip-member.swf", GzipOf(seeds.front().movie.Fws()));
  if (argc > 2 && fs::is_directory(argv[2])) {
    for (const auto& e : fs::directory_iterator(argv[2])) {
      if (e.path().extension() != ".swf") continue;
      std::ifstream in(e.path(), std::ios::binary);
      const Bytes movie((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      Bytes plain;
      if (Decompressed(movie, plain)) written += Write(out / (e.path().stem().string() + "-inflated.swf"), plain);
    }
  }
  std::cout << written << " seed movies in " << out << "\n";
  return 0;
}
