// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/filters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

namespace quarrimo {
namespace {

using Plane = std::vector<std::uint8_t>;

constexpr double kFixed16 = 65536.0;
constexpr double kFixed8 = 256.0;
// The player takes no blur wider than this, in its own (stage) pixels.
constexpr double kMostBlur = 255.0;
// Quality 15, the most the player takes (the records have room for 31).
constexpr int kMostPasses = 15;
// A convolution's matrix beyond this many columns or rows is not used: the
// player's kernel is at most 15 × 15.
constexpr int kMostConvolution = 15;

std::size_t PixelCount(const Bitmap& b) { return std::size_t{b.width} * b.height; }

// ---------------------------------------------------------------------------
// Box blur

// One box: the 2m + 1 taps at its middle weigh 255 each, the two beyond
// them `end` (the fraction of a pixel the width leaves, in 255ths).
struct Box {
  int m = 0;
  std::uint32_t end = 0;
  double inverse = 0;  // 1 / the weights' sum
};

// The box of a width in pixels; nothing when it would only copy.
std::optional<Box> BoxOfWidth(double width) {
  if (!(width > 1)) return std::nullopt;  // also NaN
  // Only a scale in the thousands asks for more; a box this wide already
  // leaves any picture a budget allows all but empty, and `m` an int.
  width = std::min(width, 1.0e6);
  const double radius = (width - 1) / 2;
  Box box;
  // ceil - 1, not floor: a whole radius gives a full weight to its outer
  // taps rather than an empty one.
  box.m = static_cast<int>(std::ceil(radius)) - 1;
  box.end = static_cast<std::uint32_t>(std::floor((radius - box.m) * 255));
  const double total = 255.0 * (2.0 * box.m + 1) + 2.0 * box.end;
  box.inverse = 1 / total;
  return box;
}

inline std::uint8_t Weighed(std::uint32_t middle, std::uint32_t ends, const Box& box) {
  const double v = (static_cast<double>(middle) * 255 + static_cast<double>(ends) * box.end) * box.inverse + 0.5;
  return static_cast<std::uint8_t>(std::min(v, 255.0));
}

// One pass along the rows of a picture of `C` interleaved samples a pixel,
// from `in` to `out`, by prefix sums of each row. A row's sums fit 32 bits:
// 255 × the widest picture a budget allows.
template <int C>
void BoxRows(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, std::uint32_t height, const Box& box) {
  const std::size_t row_samples = std::size_t{width} * C;
  std::vector<std::uint32_t> prefix(row_samples + C);
  const std::int64_t w = width, m = box.m;
  // Where the box and the taps beyond it lie wholly inside the row.
  const std::int64_t inside_from = std::min(w, m + 1), inside_to = std::max(inside_from, w - m - 1);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = in + y * row_samples;
    std::uint8_t* to = out + y * row_samples;
    for (int c = 0; c < C; ++c) prefix[c] = 0;
    for (std::size_t i = 0; i < row_samples; ++i) prefix[i + C] = prefix[i] + row[i];
    const auto edge = [&](std::int64_t x) {
      const std::int64_t lo = std::max<std::int64_t>(0, x - m), hi = std::min<std::int64_t>(w, x + m + 1);
      const std::int64_t before = x - m - 1, after = x + m + 1;
      for (int c = 0; c < C; ++c) {
        const std::uint32_t middle = prefix[hi * C + c] - prefix[lo * C + c];
        std::uint32_t ends = 0;
        if (before >= 0) ends += row[before * C + c];
        if (after < w) ends += row[after * C + c];
        to[x * C + c] = Weighed(middle, ends, box);
      }
    };
    for (std::int64_t x = 0; x < inside_from; ++x) edge(x);
    for (std::int64_t x = inside_from; x < inside_to; ++x) {
      const std::uint32_t* lo = &prefix[(x - m) * C];
      const std::uint32_t* hi = &prefix[(x + m + 1) * C];
      const std::uint8_t* before = &row[(x - m - 1) * C];
      const std::uint8_t* after = &row[(x + m + 1) * C];
      for (int c = 0; c < C; ++c)
        to[x * C + c] = Weighed(hi[c] - lo[c], std::uint32_t{before[c]} + after[c], box);
    }
    for (std::int64_t x = std::max(inside_from, inside_to); x < w; ++x) edge(x);
  }
}

// One pass down the columns: a running sum of each sample of the row across
// the window, slid a row at a time, so that memory is read row by row; rows
// beyond the picture read as a row of nothing.
template <int C>
void BoxColumns(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, std::uint32_t height,
                const Box& box) {
  const std::size_t row_samples = std::size_t{width} * C;
  const std::int64_t h = height;
  std::vector<std::uint32_t> sum(row_samples, 0);
  const std::vector<std::uint8_t> nothing(row_samples, 0);
  const auto row = [&](std::int64_t y) { return y >= 0 && y < h ? in + y * row_samples : nothing.data(); };
  for (std::int64_t y = 0; y <= std::min<std::int64_t>(box.m, h - 1); ++y) {
    const std::uint8_t* r = row(y);
    for (std::size_t i = 0; i < row_samples; ++i) sum[i] += r[i];
  }
  for (std::int64_t y = 0; y < h; ++y) {
    const std::uint8_t* above = row(y - box.m - 1);
    const std::uint8_t* below = row(y + box.m + 1);
    const std::uint8_t* leaving = row(y - box.m);
    std::uint8_t* to = out + y * row_samples;
    for (std::size_t i = 0; i < row_samples; ++i) {
      to[i] = Weighed(sum[i], std::uint32_t{above[i]} + below[i], box);
      sum[i] += std::uint32_t{below[i]} - leaving[i];
    }
  }
}

// `passes` boxes of `width_x` × `width_y` pixels over `samples`, a picture of
// `channels` samples a pixel, in place.
void BoxBlur(Plane& samples, std::uint32_t width, std::uint32_t height, int channels, double width_x,
             double width_y, int passes) {
  if (width == 0 || height == 0) return;
  const std::optional<Box> across = BoxOfWidth(width_x), down = BoxOfWidth(width_y);
  if (!across && !down) return;
  Plane other(samples.size());
  for (int pass = 0; pass < std::min(passes, kMostPasses); ++pass) {
    if (across) {
      (channels == 4 ? BoxRows<4> : BoxRows<1>)(samples.data(), other.data(), width, height, *across);
      samples.swap(other);
    }
    if (down) {
      (channels == 4 ? BoxColumns<4> : BoxColumns<1>)(samples.data(), other.data(), width, height, *down);
      samples.swap(other);
    }
  }
}

// A blur's widths in the picture's pixels.
double BlurWidth(std::int32_t fixed, double scale) {
  return std::clamp(fixed / kFixed16, 0.0, kMostBlur) * scale;
}

Plane AlphaOf(const Bitmap& picture) {
  Plane alpha(PixelCount(picture));
  for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = picture.rgba[i * 4 + 3];
  return alpha;
}

// ---------------------------------------------------------------------------
// Colours

struct Premultiplied {
  float r = 0, g = 0, b = 0, a = 0;  // 0..1
};

Premultiplied Premultiply(const Colour& c) {
  const float a = c.a / 255.0f;
  return {c.r / 255.0f * a, c.g / 255.0f * a, c.b / 255.0f * a, a};
}

Premultiplied Scaled(const Premultiplied& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }

inline std::uint8_t ToByte(float v) {
  return static_cast<std::uint8_t>(std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f));
}

// 256 colours along a filter's gradient, its stops' straight colours
// interpolated by ratio (the first and last held beyond them), premultiplied.
std::array<Premultiplied, 256> GradientTable(const std::vector<GradientFilterStop>& stops) {
  std::array<Premultiplied, 256> table{};
  for (int i = 0; i < 256; ++i) {
    std::size_t next = 0;
    while (next < stops.size() && stops[next].ratio < i) ++next;
    Colour c;
    if (next == 0) {
      c = stops.front().colour;
    } else if (next == stops.size()) {
      c = stops.back().colour;
    } else {
      const GradientFilterStop& from = stops[next - 1];
      const GradientFilterStop& to = stops[next];
      const double t = to.ratio == from.ratio ? 1.0 : static_cast<double>(i - from.ratio) / (to.ratio - from.ratio);
      const auto mix = [t](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
      };
      c = {mix(from.colour.r, to.colour.r), mix(from.colour.g, to.colour.g), mix(from.colour.b, to.colour.b),
           mix(from.colour.a, to.colour.a)};
    }
    table[i] = Premultiply(c);
  }
  return table;
}

// ---------------------------------------------------------------------------
// Shadows and glows

struct Offset {
  std::int64_t x = 0, y = 0;
};

Offset OffsetOf(std::int32_t angle, std::int32_t distance, double scale) {
  const double a = angle / kFixed16, d = distance / kFixed16 * scale;
  return {std::llround(std::cos(a) * d), std::llround(std::sin(a) * d)};
}

// The blurred alpha at (x, y), 0 beyond the picture.
inline std::uint8_t At(const Plane& alpha, std::uint32_t width, std::uint32_t height, std::int64_t x,
                       std::int64_t y) {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  return alpha[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
}

inline void Store(std::uint8_t* p, const Premultiplied& c) {
  const std::uint8_t a = ToByte(c.a);
  p[0] = std::min(ToByte(c.r), a);
  p[1] = std::min(ToByte(c.g), a);
  p[2] = std::min(ToByte(c.b), a);
  p[3] = a;
}

inline Premultiplied Load(const std::uint8_t* p) {
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

enum class Side { kOuter, kInner, kBoth };

// Puts `glow` with the object at `p` as the filter's flags say.
inline Premultiplied Composite(const Premultiplied& glow, const Premultiplied& object, Side side, bool knockout,
                               bool hide_object) {
  const auto over = [](const Premultiplied& top, const Premultiplied& under, float under_keep) {
    return Premultiplied{top.r + under.r * under_keep, top.g + under.g * under_keep, top.b + under.b * under_keep,
                         top.a + under.a * under_keep};
  };
  switch (side) {
    case Side::kOuter:
      if (knockout) return Scaled(glow, 1 - object.a);
      if (hide_object) return glow;
      return over(object, glow, 1 - object.a);  // beneath the object
    case Side::kInner:
      if (knockout || hide_object) return Scaled(glow, object.a);
      return over(Scaled(glow, object.a), object, 1 - glow.a);
    case Side::kBoth:
      if (knockout || hide_object) return glow;
      return over(glow, object, 1 - glow.a);
  }
  return object;
}

// A shadow or glow: the blurred alpha, moved by `offset`, times `strength`
// (for an inner one its complement) picks a colour of `table` (256 levels).
void PaintGlow(Bitmap& picture, const std::array<Premultiplied, 256>& table, std::int32_t blur_x, std::int32_t blur_y,
               Offset offset, std::int16_t strength_fixed, const FilterPasses& flags, double scale) {
  const std::uint32_t w = picture.width, h = picture.height;
  Plane alpha = AlphaOf(picture);
  BoxBlur(alpha, w, h, 1, BlurWidth(blur_x, scale), BlurWidth(blur_y, scale), flags.passes);
  const float strength = static_cast<float>(strength_fixed / kFixed8);
  const Side side = flags.inner ? Side::kInner : Side::kOuter;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      float level = At(alpha, w, h, std::int64_t{x} - offset.x, std::int64_t{y} - offset.y) / 255.0f;
      if (flags.inner) level = 1 - level;
      const int index = static_cast<int>(std::clamp(level * strength, 0.0f, 1.0f) * 255.0f + 0.5f);
      std::uint8_t* p = &picture.rgba[(std::size_t{y} * w + x) * 4];
      Store(p, Composite(table[index], Load(p), side, flags.knockout, !flags.composite_source));
    }
  }
}

std::array<Premultiplied, 256> SolidTable(const Colour& colour) {
  std::array<Premultiplied, 256> table{};
  const Premultiplied c = Premultiply(colour);
  for (int i = 0; i < 256; ++i) table[i] = Scaled(c, static_cast<float>(i) / 255.0f);
  return table;
}

// A bevel: the blurred alpha ahead along the angle less that behind, times
// the strength, from -1 (all shadow) to 1 (all highlight), picks a colour of
// `table` (511 levels, -255 first).
void PaintBevel(Bitmap& picture, const std::vector<Premultiplied>& table, std::int32_t blur_x, std::int32_t blur_y,
                Offset offset, std::int16_t strength_fixed, const FilterPasses& flags, double scale) {
  const std::uint32_t w = picture.width, h = picture.height;
  Plane alpha = AlphaOf(picture);
  BoxBlur(alpha, w, h, 1, BlurWidth(blur_x, scale), BlurWidth(blur_y, scale), flags.passes);
  const float strength = static_cast<float>(strength_fixed / kFixed8);
  const Side side = flags.on_top ? Side::kBoth : flags.inner ? Side::kInner : Side::kOuter;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const int ahead = At(alpha, w, h, std::int64_t{x} + offset.x, std::int64_t{y} + offset.y);
      const int behind = At(alpha, w, h, std::int64_t{x} - offset.x, std::int64_t{y} - offset.y);
      const float level = std::clamp(static_cast<float>(ahead - behind) / 255.0f * strength, -1.0f, 1.0f);
      const int index = static_cast<int>(std::lround(level * 255.0f)) + 255;
      std::uint8_t* p = &picture.rgba[(std::size_t{y} * w + x) * 4];
      Store(p, Composite(table[index], Load(p), side, flags.knockout, !flags.composite_source));
    }
  }
}

// ---------------------------------------------------------------------------
// The filters

void Apply(Bitmap& picture, const BlurFilter& f, double scale) {
  BoxBlur(picture.rgba, picture.width, picture.height, 4, BlurWidth(f.blur_x, scale), BlurWidth(f.blur_y, scale),
          f.passes);
  // Rounding each channel on its own may leave a colour a step above its
  // alpha.
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
    for (int c = 0; c < 3; ++c) picture.rgba[i + c] = std::min(picture.rgba[i + c], picture.rgba[i + 3]);
}

void Apply(Bitmap& picture, const DropShadowFilter& f, double scale) {
  PaintGlow(picture, SolidTable(f.colour), f.blur_x, f.blur_y, OffsetOf(f.angle, f.distance, scale), f.strength,
            f.flags, scale);
}

void Apply(Bitmap& picture, const GlowFilter& f, double scale) {
  PaintGlow(picture, SolidTable(f.colour), f.blur_x, f.blur_y, {}, f.strength, f.flags, scale);
}

void Apply(Bitmap& picture, const BevelFilter& f, double scale) {
  std::vector<Premultiplied> table(511);
  const Premultiplied highlight = Premultiply(f.highlight), shadow = Premultiply(f.shadow);
  for (int i = -255; i <= 255; ++i)
    table[i + 255] = Scaled(i >= 0 ? highlight : shadow, static_cast<float>(std::abs(i)) / 255.0f);
  PaintBevel(picture, table, f.blur_x, f.blur_y, OffsetOf(f.angle, f.distance, scale), f.strength, f.flags, scale);
}

void Apply(Bitmap& picture, const GradientFilter& f, double scale) {
  if (f.stops.empty()) return;
  const std::array<Premultiplied, 256> gradient = GradientTable(f.stops);
  const Offset offset = OffsetOf(f.angle, f.distance, scale);
  if (!f.bevel) {
    PaintGlow(picture, gradient, f.blur_x, f.blur_y, offset, f.strength, f.flags, scale);
    return;
  }
  // The gradient's middle (ratio 128) is the flat face; its start the full
  // highlight, its end the full shadow.
  std::vector<Premultiplied> table(511);
  for (int i = -255; i <= 255; ++i) {
    const long index = std::clamp(128 - std::lround(i * 128.0 / 255.0), 0L, 255L);
    table[i + 255] = gradient[static_cast<std::size_t>(index)];
  }
  PaintBevel(picture, table, f.blur_x, f.blur_y, offset, f.strength, f.flags, scale);
}

// Straight colour in whole steps of 0..255, as the player unmultiplies it;
// a transparent pixel is transparent black.
std::array<std::uint8_t, 4> Straight(const std::uint8_t* p) {
  if (p[3] == 0) return {0, 0, 0, 0};
  const auto straight = [a = p[3]](std::uint8_t c) {
    return static_cast<std::uint8_t>(std::min(255, (c * 255 + a / 2) / a));
  };
  return {straight(p[0]), straight(p[1]), straight(p[2]), p[3]};
}

void StoreStraight(std::uint8_t* p, const std::array<float, 4>& c) {
  // A matrix, divisor or bias of the file's floats may make anything,
  // not-a-number too: that is nothing.
  const auto byte = [](float v) {
    if (!(v > 0)) return 0;
    return v >= 255 ? 255 : static_cast<int>(std::lround(v));
  };
  const int a = byte(c[3]);
  for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>((byte(c[i]) * a + 127) / 255);
  p[3] = static_cast<std::uint8_t>(a);
}

void Apply(Bitmap& picture, const ColourMatrixFilter& f, double) {
  const std::array<float, 20>& m = f.matrix;
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    std::uint8_t* p = &picture.rgba[i];
    // Unmultiplied exactly, not in whole steps: the matrix scales what
    // rounding would lose.
    std::array<float, 4> s{0, 0, 0, static_cast<float>(p[3])};
    if (p[3] != 0)
      for (int c = 0; c < 3; ++c) s[c] = std::min(255.0f, p[c] * 255.0f / p[3]);
    std::array<float, 4> out{};
    for (int row = 0; row < 4; ++row) {
      const float* r = &m[row * 5];
      out[row] = r[0] * s[0] + r[1] * s[1] + r[2] * s[2] + r[3] * s[3] + r[4];
    }
    StoreStraight(p, out);
  }
}

void Apply(Bitmap& picture, const ConvolutionFilter& f, double) {
  const int columns = std::min<int>(f.columns, kMostConvolution), rows = std::min<int>(f.rows, kMostConvolution);
  struct Tap {
    int dx, dy;
    float weight;
  };
  std::vector<Tap> taps;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const std::size_t i = static_cast<std::size_t>(row) * f.columns + column;
      const float weight = i < f.matrix.size() ? f.matrix[i] : 0.0f;
      if (weight != 0) taps.push_back({column - f.columns / 2, row - f.rows / 2, weight});
    }
  }
  const std::uint32_t w = picture.width, h = picture.height;
  std::vector<std::array<std::uint8_t, 4>> straight(PixelCount(picture));
  for (std::size_t i = 0; i < straight.size(); ++i) straight[i] = Straight(&picture.rgba[i * 4]);
  const std::array<std::uint8_t, 4> outside{f.default_colour.r, f.default_colour.g, f.default_colour.b,
                                            f.default_colour.a};
  const float divisor = f.divisor == 0 ? 1.0f : f.divisor;
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      std::array<float, 4> sum{};
      for (const Tap& t : taps) {
        std::int64_t tx = x + t.dx, ty = y + t.dy;
        const std::array<std::uint8_t, 4>* c = &outside;
        if (tx >= 0 && ty >= 0 && tx < w && ty < h) {
          c = &straight[static_cast<std::size_t>(ty * w + tx)];
        } else if (f.clamp) {
          tx = std::clamp<std::int64_t>(tx, 0, w - 1);
          ty = std::clamp<std::int64_t>(ty, 0, h - 1);
          c = &straight[static_cast<std::size_t>(ty * w + tx)];
        }
        for (int k = 0; k < 4; ++k) sum[k] += static_cast<float>((*c)[k]) * t.weight;
      }
      const std::size_t at = static_cast<std::size_t>(y * w + x);
      std::array<float, 4> out{};
      // The player's sums are of whole steps and it truncates their
      // quotient; the bias is added after, to the colours (the player's
      // own output keeps a half-transparent pixel's alpha under a bias).
      for (int k = 0; k < 3; ++k) out[k] = std::floor(sum[k] / divisor) + f.bias;
      out[3] = f.preserve_alpha ? static_cast<float>(straight[at][3]) : std::floor(sum[3] / divisor);
      StoreStraight(&picture.rgba[at * 4], out);
    }
  }
}

}  // namespace

void ApplyFilters(Bitmap& picture, const std::vector<Filter>& filters, double scale) {
  if (picture.width == 0 || picture.height == 0 || picture.rgba.size() != PixelCount(picture) * 4) return;
  if (!(scale > 0) || !std::isfinite(scale)) return;
  for (const Filter& filter : filters) std::visit([&](const auto& f) { Apply(picture, f, scale); }, filter);
}

}  // namespace quarrimo
