// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the sample movie bundled in samples/: a JPEG picture, a lossless
// bitmap and a short sound, so a new user has something to open.
//   quarrimo-make-sample samples/sample.swf

#include <algorithm>
#include <cmath>
#include <numbers>
#include <fstream>
#include <iostream>
#include <string_view>

#include "jpeg_fixtures.h"
#include "swf_builder.h"

using namespace quarrimo::test;

namespace {

// A small landscape: sky, sun, two hills and a lake, drawn pixel by pixel.
Bytes Landscape(int w, int h) {
  Bytes rgb(static_cast<std::size_t>(w * h * 3));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double t = static_cast<double>(y) / h;
      double r = 90 + 120 * t, g = 150 + 80 * t, b = 235 - 30 * t;  // sky
      const double sun = std::hypot(x - w * 0.75, y - h * 0.25);
      if (sun < h * 0.1) r = 255, g = 220, b = 90;
      const double hill1 = h * (0.62 - 0.12 * std::sin(x * 3.1 / w));
      const double hill2 = h * (0.70 - 0.08 * std::cos(x * 5.3 / w + 1));
      if (y > hill1) r = 70, g = 140 - (y - hill1) * 0.3, b = 60;
      if (y > hill2) r = 40, g = 110 - (y - hill2) * 0.3, b = 45;
      if (y > h * 0.82) r = 50, g = 100 + 20 * std::sin(x * 0.2 + y), b = 190;
      auto* p = &rgb[static_cast<std::size_t>((y * w + x) * 3)];
      p[0] = static_cast<std::uint8_t>(std::clamp(r, 0.0, 255.0));
      p[1] = static_cast<std::uint8_t>(std::clamp(g, 0.0, 255.0));
      p[2] = static_cast<std::uint8_t>(std::clamp(b, 0.0, 255.0));
    }
  }
  return rgb;
}


// A checkerboard in 24-bit colour, stored as the movie stores it: one
// reserved byte, then red, green, blue.
Bytes LosslessBitmap(std::uint16_t id, int w, int h) {
  Bytes pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool dark = ((x / 16) + (y / 16)) % 2 == 0;
      pixels.insert(pixels.end(), {0xFF, static_cast<std::uint8_t>(dark ? 200 : 250),
                                   static_cast<std::uint8_t>(dark ? 60 : 230), static_cast<std::uint8_t>(x * 255 / w)});
    }
  return Concat({U16(id), U8(5), U16(static_cast<std::uint16_t>(w)), U16(static_cast<std::uint16_t>(h)),
                 ZlibCompress(pixels)});
}

// One second of a 440 Hz tone, 16-bit mono at 11 kHz, uncompressed.
Bytes Tone(std::uint16_t id) {
  Bytes pcm;
  constexpr int kRate = 11025;
  for (int i = 0; i < kRate; ++i) {
    const auto s = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * i / kRate));
    pcm.push_back(static_cast<std::uint8_t>(s));
    pcm.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
  }
  const std::uint8_t format = 0 << 4 | 1 << 2 | 1 << 1 | 0;  // uncompressed, 11 kHz, 16-bit, mono
  return Concat({U16(id), U8(format), U32(kRate), pcm});
}

}  // namespace

int main(int argc, char** argv) {
  // An option is never taken for the output's name: "--help" once became a
  // movie file of that name in the checkout.
  constexpr char kUsage[] = "usage: quarrimo-make-sample OUTPUT.swf\n";
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') {
    std::cerr << kUsage;
    return 2;
  }
  constexpr int kW = 640, kH = 400;
  const Bytes jpeg = EncodeJpeg(Picture{kW, kH, 3, Landscape(kW, kH)}, JpegOptions().Quality(85));
  // Flash writes an empty table block (FF D9 FF D8) ahead of the image.
  const Bytes movie = SwfBuilder()
                          .Version(8)
                          .Stage(15, 0, kW * 20, 0, kH * 20)  // the picture's size, in twips
                          .LongTag(21, Concat({U16(1), Bytes{0xFF, 0xD9, 0xFF, 0xD8}, jpeg}))
                          .LongTag(20, LosslessBitmap(2, 128, 96))
                          .LongTag(14, Tone(3))
                          .End()
                          .Cws();
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(movie.data()), static_cast<std::streamsize>(movie.size()));
  return out ? 0 : 1;
}
