// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding markers in JPEG data the way a decoder meets them: a marker, then
// its 16-bit length and payload for the segments that have one, and after SOS
// the entropy-coded data up to the next marker that is neither a stuffed
// 0xFF 0x00 nor a restart. Testing every byte offset instead goes wrong on
// real files: an EXIF segment can hold a whole thumbnail JPEG, SOI, SOS and
// all, and a byte scan takes the thumbnail's markers for the image's.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/bytes.h"

namespace quarrimo {

inline constexpr std::uint8_t kJpegSoi = 0xD8;
inline constexpr std::uint8_t kJpegEoi = 0xD9;
inline constexpr std::uint8_t kJpegSos = 0xDA;

struct JpegMarker {
  std::size_t offset = 0;  // of the 0xFF right before the code
  std::uint8_t code = 0;
  bool operator==(const JpegMarker&) const = default;
};

// Every marker of `data`, in order, restarts inside scans left out. The walk
// goes on past EOI (Flash stores a table block and an image block one after
// the other), passes over stray bytes between segments one at a time as
// decoders do, and stops where a segment's length runs past the end.
std::vector<JpegMarker> JpegMarkers(ByteView data);

// Offset of the first marker with `code` at offset `from` or later.
std::optional<std::size_t> FindJpegMarker(std::span<const JpegMarker> markers, std::uint8_t code,
                                          std::size_t from = 0);

}  // namespace quarrimo
