// SPDX-License-Identifier: GPL-3.0-or-later
// quarrimo-framesmovie: writes a long animated movie, every frame different
// (tests/support/timeline_fixtures.h: LongAnimatedMovie), for timing
// `--frames all` on one thread and on many.
//
//   quarrimo-framesmovie OUT.swf [FRAMES [WIDTH HEIGHT]]   (default 2000 frames of 640 × 480)

#include <cstdio>
#include <cstdlib>
#include <string>

#include "timeline_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: quarrimo-framesmovie OUT.swf [FRAMES [WIDTH HEIGHT]]\n");
    return 2;
  }
  const long frames = argc >= 3 ? std::strtol(argv[2], nullptr, 10) : 2000;
  const long width = argc == 5 ? std::strtol(argv[3], nullptr, 10) : 640;
  const long height = argc == 5 ? std::strtol(argv[4], nullptr, 10) : 480;
  if (frames < 1 || frames > 65535 || width < 1 || width > 1600 || height < 1 || height > 1600) {
    std::fprintf(stderr, "quarrimo-framesmovie: 1 to 65535 frames, sides of 1 to 1600 pixels\n");
    return 2;
  }
  const quarrimo::Bytes movie = quarrimo::test::LongAnimatedMovie(
      static_cast<std::uint16_t>(frames), static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(movie.data(), 1, movie.size(), out) != movie.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "quarrimo-framesmovie: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
