// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the zlib data of DefineBitsLossless (20) and DefineBitsLossless2 (36)
// lies once inflated: the colour table of format 3, then the rows, top row
// first, each padded to 32 bits. The bitmaps' items and the decoding for
// bitmap fills both read it from here, and both refuse a bitmap by one rule
// when its data is far too short for it.

#include <cstdint>
#include <optional>

#include "swf/records.h"

namespace quarrimo {

struct LosslessLayout {
  BitmapFormat format = BitmapFormat::kRgb24;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t palette_entries = 0;  // format 3
  std::uint32_t entry_bytes = 0;      // per palette entry: red, green, blue, and alpha in DefineBitsLossless2
  std::uint64_t row_length = 0;       // bytes per row, padding included

  std::uint64_t TableBytes() const { return std::uint64_t{entry_bytes} * palette_entries; }
  // What the inflated data holds when it is complete (at most 4 × 65535² bytes, no overflow).
  std::uint64_t InflatedSize() const { return TableBytes() + row_length * height; }
};

// The layout of `record`'s data, `with_alpha` for DefineBitsLossless2;
// nothing for a format value that names none, and for 15-bit colours with
// alpha, which have no such form.
std::optional<LosslessLayout> LosslessLayoutOf(const LosslessBitmapRecord& record, bool with_alpha);

// The zero padding a bitmap needs beyond what `compressed` bytes of data can
// possibly inflate to, added to `unbacked`, must stay within `allowance`
// (Limits::bitmap_padding says why); throws a ProblemError
// (kBitmapUnbacked) when it would not, adding nothing.
void RequireBackedByData(std::uint64_t& unbacked, std::uint64_t allowance, const LosslessLayout& layout,
                         std::size_t compressed);

}  // namespace quarrimo
