// SPDX-License-Identifier: GPL-3.0-or-later
// The bitmap filters on a picture of 1000 × 1000 pixels (a ring of
// half-transparent and opaque colour on transparent, as a display object's
// picture is), one benchmark each, with Flash's usual settings (blur 8,
// quality high: three passes); and the worst a movie may ask for, a blur of
// 255 at quality 15, on a picture of 4000 × 4000. Reported per picture and
// per megapixel (s_per_MP).
//
//   build/bench/quarrimo_filters_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "render/filters.h"

namespace quarrimo {
namespace {

// Gives 16.16 fixed point, cut towards zero: 8 becomes 524288 and π/4 becomes 51471. The product
// must fit an int32, so v has to stay below 32768.
constexpr std::int32_t Fixed16(double v) { return static_cast<std::int32_t>(v * 65536); }

// The buffer starts as zeros, so the pixels skipped below stay fully transparent. At size 1000 the
// ring lies between 200 and 400 pixels from the centre, which leaves a clear margin of 100 on each
// side.
Bitmap Ring(std::uint32_t size) {
  Bitmap b{size, size, Bytes(std::size_t{size} * size * 4, 0)};
  const double centre = size / 2.0, outer = size * 0.4, inner = size * 0.2;
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      // Measured from the middle of the pixel, which keeps the ring symmetric about the picture's
      // centre.
      const double d = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
      if (d > outer || d < inner) continue;
      std::uint8_t* p = &b.rgba[(std::size_t{y} * size + x) * 4];
      const std::uint8_t a = x < size / 2 ? 255 : 128;
      // Colour is stored premultiplied by alpha: 200, 120, 40 on the opaque left half become 100,
      // 60, 20 at alpha 128. The products are computed as int, so they do not overflow a byte.
      p[0] = static_cast<std::uint8_t>(a * 200 / 255);
      p[1] = static_cast<std::uint8_t>(a * 120 / 255);
      p[2] = static_cast<std::uint8_t>(a * 40 / 255);
      p[3] = a;
    }
  }
  return b;
}

FilterPasses Passes(int passes, bool inner = false) { return {inner, false, true, false, static_cast<std::uint8_t>(passes)}; }

Filter Blur(double size, int passes) {
  BlurFilter f;
  f.blur_x = f.blur_y = Fixed16(size);
  f.passes = static_cast<std::uint8_t>(passes);
  return f;
}

Filter Shadow() {
  DropShadowFilter f;
  f.colour = {0, 0, 0, 255};
  f.blur_x = f.blur_y = Fixed16(8);
  f.angle = Fixed16(M_PI / 4);
  f.distance = Fixed16(4);
  f.strength = 256;
  f.flags = Passes(3);
  return f;
}

Filter Glow(double size, int passes) {
  GlowFilter f;
  f.colour = {255, 0, 0, 255};
  f.blur_x = f.blur_y = Fixed16(size);
  f.strength = 512;
  f.flags = Passes(passes);
  return f;
}

Filter Bevel() {
  BevelFilter f;
  f.highlight = {255, 255, 255, 255};
  f.shadow = {0, 0, 0, 255};
  f.blur_x = f.blur_y = Fixed16(8);
  f.angle = Fixed16(M_PI / 4);
  f.distance = Fixed16(4);
  f.strength = 256;
  f.flags = Passes(3, true);
  return f;
}

Filter Gradient(bool bevel) {
  GradientFilter f;
  f.bevel = bevel;
  // The middle stop has alpha 0, so the gradient runs from opaque white through full transparency
  // to opaque black.
  f.stops = {{{255, 255, 255, 255}, 0}, {{255, 0, 0, 0}, 128}, {{0, 0, 0, 255}, 255}};
  f.blur_x = f.blur_y = Fixed16(8);
  f.angle = Fixed16(M_PI / 4);
  f.distance = Fixed16(4);
  f.strength = 256;
  f.flags = Passes(3, bevel);
  return f;
}

Filter Convolution() {
  ConvolutionFilter f;
  f.columns = f.rows = 3;
  // The weights sum to 5 - 4 = 1, equal to the divisor, so an evenly coloured area keeps its
  // value.
  f.matrix = {0, -1, 0, -1, 5, -1, 0, -1, 0};
  f.divisor = 1;
  f.clamp = true;
  return f;
}

Filter ColourMatrix() {
  ColourMatrixFilter f;
  // Four rows of five, one row per output channel; the last one passes alpha through unchanged.
  f.matrix = {0.393f, 0.769f, 0.189f, 0, 0, 0.349f, 0.686f, 0.168f, 0, 0, 0.272f, 0.534f, 0.131f, 0, 0, 0, 0, 0, 1, 0};
  return f;
}

void Run(benchmark::State& state, const Filter& filter, std::uint32_t size) {
  const Bitmap source = Ring(size);
  for (auto _ : state) {
    // The filter works in place, so each iteration needs an untouched copy; the pause keeps the
    // copying out of the time.
    state.PauseTiming();
    Bitmap picture = source;
    state.ResumeTiming();
    ApplyFilters(picture, {filter}, 1);
    benchmark::DoNotOptimize(picture.rgba.data());
  }
  const double megapixels = static_cast<double>(size) * size / 1e6;
  // The inverted rate is seconds / (iterations × megapixels): at 4000 × 4000, which is 16
  // megapixels, an iteration of 8 s shows as 0.5.
  state.counters["s_per_MP"] =
      benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

constexpr std::uint32_t kSize = 1000;

BENCHMARK_CAPTURE(Run, blur_8_high, Blur(8, 3), kSize)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, blur_8_low, Blur(8, 1), kSize)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, blur_255_high, Blur(255, 3), kSize)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, drop_shadow, Shadow(), kSize)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, glow, Glow(8, 3), kSize)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, bevel, Bevel(), kSize)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, gradient_glow, Gradient(false), kSize)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, gradient_bevel, Gradient(true), kSize)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, convolution_3x3, Convolution(), kSize)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, colour_matrix, ColourMatrix(), kSize)->Unit(benchmark::kMillisecond);
// The worst a movie may ask for: whatever its width, a pass costs the same.
BENCHMARK_CAPTURE(Run, worst_blur_4000, Blur(255, 15), 4000)->Unit(benchmark::kMillisecond)->Iterations(1);
// The iteration count is fixed because the library would otherwise choose its own; source and
// working copy take 64 MB each before filtering.
BENCHMARK_CAPTURE(Run, worst_glow_4000, Glow(255, 15), 4000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace quarrimo

BENCHMARK_MAIN();
