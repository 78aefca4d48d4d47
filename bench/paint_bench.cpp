// SPDX-License-Identifier: GPL-3.0-or-later
// The painter on synthetic shapes, each covering the whole picture: a grid
// of 40 × 40 cells whose 3280 shared edges are half of them curves, each
// cell one of 16 fills (solid colours, gradients of every kind, or bitmaps
// clipped, repeated, smoothed or not), and the same grid stroked. Reported
// per shape (the time of one iteration) and per megapixel (s_per_MP).
//
//   build/bench/quarrimo_paint_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "render/painter.h"

namespace quarrimo {
namespace {

// The shapes are drawn in a square of 1000 pixels, scaled to the picture.
constexpr int kCells = 40;
constexpr double kDesign = 1000;

Point Twips(double x, double y) {
  return {static_cast<std::int32_t>(std::lround(x * kTwipsPerPixel)),
          static_cast<std::int32_t>(std::lround(y * kTwipsPerPixel))};
}

std::uint16_t CellFill(int row, int column) {
  if (row < 0 || column < 0 || row >= kCells || column >= kCells) return 0;
  return static_cast<std::uint16_t>((row * 7 + column * 3) % 16 + 1);
}

// The grid's edges: each shared by the two cells beside it, every other one
// bowed into a curve.
std::vector<Edge> GridEdges(std::uint16_t lines) {
  std::vector<Edge> edges;
  const double cell = kDesign / kCells;
  const auto add = [&](double x0, double y0, double x1, double y1, std::uint16_t left, std::uint16_t right, int n) {
    Edge e;
    e.from = Twips(x0, y0);
    e.to = Twips(x1, y1);
    if (n % 2 == 1) {
      const double bow = (n % 4 == 1 ? 1 : -1) * cell / 4;
      e.control = Twips((x0 + x1) / 2 + (y1 - y0) / cell * bow, (y0 + y1) / 2 - (x1 - x0) / cell * bow);
    }
    e.fill0 = left;
    e.fill1 = right;
    e.line = lines == 0 ? 0 : static_cast<std::uint16_t>(n % lines + 1);
    edges.push_back(e);
  };
  int n = 0;
  for (int row = 0; row <= kCells; ++row)
    for (int column = 0; column < kCells; ++column, ++n)  // eastwards: the cell above on the left
      add(column * cell, row * cell, (column + 1) * cell, row * cell, CellFill(row - 1, column), CellFill(row, column),
          n);
  for (int column = 0; column <= kCells; ++column)
    for (int row = 0; row < kCells; ++row, ++n)  // southwards: the cell to the east on the left
      add(column * cell, row * cell, column * cell, (row + 1) * cell, CellFill(row, column), CellFill(row, column - 1),
          n);
  return edges;
}

Matrix Placed(double scale, double turn, double x, double y) {
  const auto fixed = [](double v) { return static_cast<std::int32_t>(std::lround(v * Matrix::kOne)); };
  return Matrix{.has_scale = true,
                .scale_x = fixed(scale * std::cos(turn)),
                .scale_y = fixed(scale * std::cos(turn)),
                .has_rotate = true,
                .rotate_skew0 = fixed(scale * std::sin(turn)),
                .rotate_skew1 = fixed(-scale * std::sin(turn)),
                .translate_x = Twips(x, y).x,
                .translate_y = Twips(x, y).y};
}

enum class Fills { kSolid, kGradients, kBitmaps };

std::vector<FillStyle> SixteenFills(Fills kind) {
  std::vector<FillStyle> fills;
  for (int i = 0; i < 16; ++i) {
    FillStyle f;
    const auto c = [&](int k) { return static_cast<std::uint8_t>((i * 53 + k * 97) % 256); };
    f.colour = {c(0), c(1), c(2), static_cast<std::uint8_t>(i % 4 == 0 ? 160 : 255)};
    if (kind == Fills::kGradients) {
      static constexpr FillType kTypes[] = {FillType::kLinearGradient, FillType::kRadialGradient,
                                            FillType::kFocalRadialGradient};
      static constexpr SpreadMode kSpreads[] = {SpreadMode::kPad, SpreadMode::kReflect, SpreadMode::kRepeat};
      f.type = kTypes[i % 3];
      f.gradient.spread = kSpreads[i / 3 % 3];
      f.gradient.interpolation = i % 2 ? InterpolationMode::kLinearRgb : InterpolationMode::kNormalRgb;
      f.gradient.focal_point = -100;
      f.gradient.records = {{0, f.colour}, {128, {c(3), c(4), c(5), 255}}, {255, {c(6), c(7), c(8), 200}}};
      // A square of 100 to 400 pixels, anywhere on the picture.
      f.matrix = Placed((100 + 20 * i) * kTwipsPerPixel / 32768, i * 0.4, 60 * i, 900 - 50 * i);
    } else if (kind == Fills::kBitmaps) {
      static constexpr FillType kTypes[] = {FillType::kRepeatingBitmap, FillType::kClippedBitmap,
                                            FillType::kNonSmoothedRepeatingBitmap, FillType::kNonSmoothedClippedBitmap};
      f.type = kTypes[i % 4];
      f.bitmap_id = static_cast<std::uint16_t>(1 + i % 2);
      // Bitmap pixels of 1.5 to 3 screen pixels, turned.
      f.matrix = Placed((1.5 + 0.1 * i) * kTwipsPerPixel, i * 0.3, 30 * i, 20 * i);
    }
    fills.push_back(f);
  }
  return fills;
}

class NoiseBitmaps : public BitmapSource {
 public:
  NoiseBitmaps() {
    std::uint32_t seed = 12345;
    for (Bitmap& b : bitmaps_) {
      b = Bitmap{256, 256, Bytes(256 * 256 * 4)};
      for (std::size_t i = 0; i < b.rgba.size(); i += 4) {
        seed = seed * 1664525 + 1013904223;
        const auto alpha = static_cast<std::uint8_t>(seed >> 24 | 0x80);
        for (int k = 0; k < 3; ++k) b.rgba[i + k] = static_cast<std::uint8_t>(((seed >> (8 * k)) & 0xFF) * alpha / 255);
        b.rgba[i + 3] = alpha;
      }
    }
  }
  const Bitmap* Find(std::uint16_t id) override { return id >= 1 && id <= 2 ? &bitmaps_[id - 1] : nullptr; }

 private:
  Bitmap bitmaps_[2];
};

ShapeEdges Grid(Fills fills, bool stroked) {
  ShapeLayer layer;
  layer.styles.fills = SixteenFills(fills);
  if (stroked) {
    for (std::uint16_t i = 0; i < 4; ++i) {
      LineStyle line;
      line.width = static_cast<std::uint16_t>(20 + 40 * i);  // 1 to 7 pixels at the design's size
      line.colour = {static_cast<std::uint8_t>(60 * i), 30, 90, static_cast<std::uint8_t>(i == 3 ? 128 : 255)};
      line.stroke.join = i == 1 ? JoinStyle::kMiter : JoinStyle::kRound;
      line.stroke.miter_limit = 3 << 8;
      layer.styles.lines.push_back(line);
    }
  }
  layer.edges = GridEdges(stroked ? 4 : 0);
  ShapeEdges edges;
  edges.layers.push_back(std::move(layer));
  return edges;
}

void Paint(benchmark::State& state, Fills fills, bool stroked) {
  const auto size = static_cast<std::uint32_t>(state.range(0));
  const ShapeEdges shape = Grid(fills, stroked);
  NoiseBitmaps bitmaps;
  const double scale = size / kDesign / kTwipsPerPixel;
  const PaintOptions options{.max_pixels = std::uint64_t{1} << 30};
  for (auto _ : state) {
    Bitmap picture = PaintShape(shape, Affine::Scale(scale, scale), size, size, &bitmaps, options);
    benchmark::DoNotOptimize(picture.rgba.data());
  }
  const double megapixels = static_cast<double>(size) * size / 1e6;
  state.counters["s_per_MP"] =
      benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(256)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond); }

BENCHMARK_CAPTURE(Paint, solid, Fills::kSolid, false)->Apply(Sizes);
BENCHMARK_CAPTURE(Paint, gradients, Fills::kGradients, false)->Apply(Sizes);
BENCHMARK_CAPTURE(Paint, bitmaps, Fills::kBitmaps, false)->Apply(Sizes);
BENCHMARK_CAPTURE(Paint, solid_stroked, Fills::kSolid, true)->Apply(Sizes);

}  // namespace
}  // namespace quarrimo

BENCHMARK_MAIN();
