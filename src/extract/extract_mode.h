// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a walk lists, and the oldest movie each mode opens.

#include <cstdint>

#include "swf/movie.h"

namespace quarrimo {

// The media the system has always listed, or every medium the movie holds
// (alpha bitmaps, alpha planes, binary data, embedded movies, definitions
// inside sprites, sounds and videos as files a player opens, movies of every
// version). The walk's dispatch table (extract/tag_walker.h) decides
// everything else that differs between the two.
enum class ExtractMode { kDefault, kAllMedia };

// By default the versions the system has always read; full mode reads them
// all.
constexpr std::uint8_t FirstVersion(ExtractMode mode) {
  return mode == ExtractMode::kAllMedia ? 1 : kFirstReadVersion;
}

}  // namespace quarrimo
