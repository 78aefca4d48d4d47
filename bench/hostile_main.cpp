// SPDX-License-Identifier: GPL-3.0-or-later
// quarrimo-hostile: writes the hostile movies that bench/run_bounds.sh
// measures, built with the test builder:
//   fan-out.swf   binary data holding 8 movies, each holding 8, 8 levels deep
//   bomb.swf      a compressed movie whose body inflates to 4 GB of zeros
//   bitmaps.swf   ten 16000 × 16000 lossless bitmaps really backed by data
//   sounds.swf    four ADPCM sounds of 2^28 samples each (512 MiB decoded)
//   quarrimo-hostile DIR

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>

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
                  Write(dir / "sounds.swf", FourLongSounds());
  if (!ok) {
    std::cerr << "quarrimo-hostile: cannot write into " << dir << "\n";
    return 1;
  }
  return 0;
}
