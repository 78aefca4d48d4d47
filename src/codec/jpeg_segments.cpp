// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/jpeg_segments.h"

#include <cstring>

namespace quarrimo {
namespace {

// Markers that stand alone, without a length: SOI, EOI, the restarts, TEM.
bool StandsAlone(std::uint8_t code) { return code == 0x01 || (code >= 0xD0 && code <= kJpegEoi); }

bool IsRestart(std::uint8_t code) { return code >= 0xD0 && code <= 0xD7; }

// Where the entropy-coded data that starts at `pos` ends: at the 0xFF of the
// next marker that is not a stuffed zero, a restart or a fill byte.
std::size_t EndOfScan(ByteView data, std::size_t pos) {
  while (pos + 1 < data.size()) {
    // Coded data holds a 0xFF only where a marker or a stuffed zero is, so
    // the search jumps from one 0xFF to the next (a byte with a code after it).
    const void* ff = std::memchr(data.data() + pos, 0xFF, data.size() - 1 - pos);
    if (ff == nullptr) return data.size();
    pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - data.data());
    const std::uint8_t next = data[pos + 1];
    if (next == 0xFF) {
      ++pos;
    } else if (next == 0x00 || IsRestart(next)) {
      pos += 2;
    } else {
      return pos;
    }
  }
  return data.size();
}

}  // namespace

std::vector<JpegMarker> JpegMarkers(ByteView data) {
  std::vector<JpegMarker> markers;
  std::size_t pos = 0;
  while (pos + 1 < data.size()) {
    if (data[pos] != 0xFF || data[pos + 1] == 0xFF) {  // a stray byte, or a fill byte before a marker
      ++pos;
      continue;
    }
    const std::uint8_t code = data[pos + 1];
    pos += 2;
    if (code == 0x00) continue;  // a stuffed zero out of place is no marker
    markers.push_back({pos - 2, code});
    if (StandsAlone(code)) continue;
    if (data.size() - pos < 2) break;
    const std::size_t length = std::size_t{data[pos]} << 8 | data[pos + 1];  // big-endian, itself included
    if (length < 2) continue;  // no valid length: what follows is passed over byte by byte
    if (length > data.size() - pos) break;
    pos += length;
    if (code == kJpegSos) pos = EndOfScan(data, pos);
  }
  return markers;
}

std::optional<std::size_t> FindJpegMarker(std::span<const JpegMarker> markers, std::uint8_t code, std::size_t from) {
  for (const JpegMarker& m : markers)
    if (m.code == code && m.offset >= from) return m.offset;
  return std::nullopt;
}

}  // namespace quarrimo
