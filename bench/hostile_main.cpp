// SPDX-License-Identifier: GPL-3.0-or-later
// quarrimo-hostile: writes the hostile movies that bench/run_bounds.sh
// measures, built with the test builder:
//   fan-out.swf   binary data holding 8 movies, each holding 8, 8 levels deep
//   bomb.swf      a compressed movie whose body inflates to 4 GB of zeros
//   bitmaps.swf   ten 16000 × 16000 lossless bitmaps really backed by data
//   sounds.swf    four ADPCM sounds of 2^28 samples each (512 MiB decoded)
//   problems-2m.swf, problems-8m.swf
//                 2 and 8 million DefineSound tags of one byte each (6 and
//                 24 MB): as many problems, and no item
//   stream-blocks.swf
//                 a sound stream head and a million empty blocks after it
//                 (a million problems in full mode)
//   alpha-pictures.swf
//                 ten 8192 × 8192 DefineBitsJPEG3 pictures with alpha planes
//                 (a smooth JPEG of 1 MB, a 4 MB zlib plane), 89 KB compressed
//   sparse-3g.swf a plain movie of 3 GB, most of it a hole in the file
//   quarrimo-hostile DIR

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "jpeg_fixtures.h"
#include "swf_builder.h"

namespace {

using namespace quarrimo::test;

bool Write(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Ten DefineBitsLossless of 16000 × 16000 32-bit pixels (1 GB each), their
// data a zlib stream of that many zeros (about 1 MB), in a compressed movie.
Bytes TenLargeBitmaps() {
  constexpr std::uint16_t kSide = 16000;
  const Bytes data = ZlibZeros(std::size_t{kSide} * kSide * 4);
  SwfBuilder movie;
  for (std::uint16_t id = 1; id <= 10; ++id)
    movie.LongTag(20, Concat({U16(id), U8(5), U16(kSide), U16(kSide), data}));
  return movie.End().Cws();
}

// Four DefineSound of 2-bit ADPCM at 5.5 kHz, mono: 64 MiB of zeros each
// (silence), 2^28 samples as they state, 512 MiB once decoded, in a
// compressed movie of a few hundred kilobytes.
Bytes FourLongSounds() {
  constexpr std::uint32_t kSamples = 1u << 28;
  const Bytes data(std::size_t{kSamples} / 4 + 64, 0);
  SwfBuilder movie;
  for (std::uint16_t id = 1; id <= 4; ++id) movie.LongTag(14, Concat({U16(id), U8(0x12), U32(kSamples), data}));
  return movie.End().Cws();
}

// `count` DefineSound tags of one byte: each too short to read.
Bytes OneByteSounds(std::size_t count) {
  Bytes tags;
  tags.reserve(count * 3);
  for (std::size_t i = 0; i < count; ++i) tags.insert(tags.end(), {0x81, 0x03, 0x00});
  return SwfBuilder().Raw(tags).End().Fws();
}

// A SoundStreamHead2 (MP3) and a million SoundStreamBlock tags of no bytes.
Bytes EmptyStreamBlocks() {
  Bytes tags = TagBytes(45, Concat({U8(0x2E), U8(0x2E), U16(576), U16(0)}));
  for (int i = 0; i < 1'000'000; ++i) tags.insert(tags.end(), {0xC0, 0x04});
  return SwfBuilder().Raw(tags).End().Fws();
}

// Ten DefineBitsJPEG3 of 8192 × 8192: a JPEG of soft gradients (which
// compresses to about 1 MB) and an alpha plane of bands, in a compressed
// movie. Each picture with alpha is made as a PNG when saved.
Bytes AlphaPictures() {
  constexpr int kSide = 8192;
  const Bytes jpeg = EncodeJpeg(TestPicture(kSide, kSide), JpegOptions().Quality(50));
  Bytes alpha(std::size_t{kSide} * kSide);
  for (std::size_t i = 0; i < alpha.size(); ++i)
    alpha[i] = static_cast<std::uint8_t>((i / kSide) * 7 + (i % kSide) / 64);
  const Bytes plane = ZlibCompress(alpha, 6);
  SwfBuilder movie;
  for (std::uint16_t id = 1; id <= 10; ++id)
    movie.LongTag(35, Concat({U16(id), U32(static_cast<std::uint32_t>(jpeg.size())), jpeg, plane}));
  return movie.End().Cws();
}

// A plain movie of 3 GB: one sound, then a tag whose body runs to the end,
// all of it a hole in the file (truncated out to its size).
bool WriteSparseMovie(const std::filesystem::path& path) {
  constexpr std::uint64_t kSize = std::uint64_t{3} << 30;
  const Bytes start = SwfBuilder().Tag(14, Concat({U16(1), U8(0x2E), U32(10), Bytes(4, 0x11)})).Body();
  const Bytes tag = TagHeader(2, kSize - 8 - start.size() - 6, true);
  if (!Write(path, Concat({MovieHeader("FWS", 10, static_cast<std::uint32_t>(kSize)), start, tag}))) return false;
  std::error_code ec;
  std::filesystem::resize_file(path, kSize, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quarrimo-hostile DIR\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  const bool ok = Write(dir / "fan-out.swf", FanOutMovie(8, 8)) &&
                  Write(dir / "bomb.swf", ZeroBodyCws(0xFFFFFF00u - 8)) && Write(dir / "bitmaps.swf", TenLargeBitmaps()) &&
                  Write(dir / "sounds.swf", FourLongSounds()) &&
                  Write(dir / "problems-2m.swf", OneByteSounds(2'000'000)) &&
                  Write(dir / "problems-8m.swf", OneByteSounds(8'000'000)) &&
                  Write(dir / "stream-blocks.swf", EmptyStreamBlocks()) &&
                  Write(dir / "alpha-pictures.swf", AlphaPictures()) && WriteSparseMovie(dir / "sparse-3g.swf");
  if (!ok) {
    std::cerr << "quarrimo-hostile: cannot write into " << dir << "\n";
    return 1;
  }
  return 0;
}
