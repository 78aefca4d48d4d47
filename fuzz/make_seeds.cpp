// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzzer's seed movies into a folder: one small movie per tag
// family, each plain and compressed, built with the test builder (with sound
// and video from real encoders when ffmpeg is on the PATH), plus a
// plain copy of every compressed movie in the corpus folder (when one is
// given), so the fuzzer can reach real tags without first breaking zlib.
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
  return hostile;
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
