// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/lossless_layout.h"

#include "codec/inflate.h"
#include "extract/problem_codes.h"

namespace quarrimo {

// Works out how many bytes a lossless bitmap's inflated data should hold, then charges the part
// its compressed data cannot supply to a running total that the caller keeps from bitmap to
// bitmap. RequireBackedByData needs a layout from LosslessLayoutOf, which gives none for an
// unusable format.
std::optional<LosslessLayout> LosslessLayoutOf(const LosslessBitmapRecord& record, bool with_alpha) {
  if (!record.format) return std::nullopt;
  LosslessLayout l;
  l.format = *record.format;
  l.width = record.width;
  l.height = record.height;
  switch (*record.format) {
    case BitmapFormat::kColourMapped8:
      l.palette_entries = record.palette_entries;
      l.entry_bytes = with_alpha ? 4 : 3;
      // Rounds up to a multiple of four: width 5 gives 8, width 8 stays 8.
      l.row_length = (record.width + 3u) & ~3u;
      break;
    case BitmapFormat::kRgb15:
      if (with_alpha) return std::nullopt;
      // Two bytes per pixel, the pixel count made even: width 3 takes 8 bytes.
      l.row_length = 2u * ((record.width + 1u) & ~1u);
      break;
    case BitmapFormat::kRgb24:
      l.row_length = 4u * std::uint64_t{record.width};
      break;
    default:
      return std::nullopt;
  }
  return l;
}

void RequireBackedByData(std::uint64_t& unbacked, std::uint64_t allowance, const LosslessLayout& layout,
                         std::size_t compressed) {
  const std::uint64_t expected = layout.InflatedSize();
  const std::uint64_t most = MaxInflatedSize(compressed);
  // Compared before subtracting, as the unsigned difference would wrap whenever the data could
  // inflate to more than is expected.
  const std::uint64_t padding = expected > most ? expected - most : 0;
  if (padding == 0) return;
  if (unbacked + padding > allowance)
    throw ProblemError(MediaCode::kBitmapUnbacked, {.needed = expected,
                                                      .width = layout.width,
                                                      .height = layout.height,
                                                      .compressed = compressed,
                                                      .most = most,
                                                      .allowance = allowance});
  unbacked += padding;
}

}  // namespace quarrimo
