// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which frames of the main timeline a user asks for (--frames), and how
// they are painted.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace quarrimo {

// Frames by number, from 1: ranges (inclusive; "all" is 1 to the end) and
// the last frame, whatever its number.
struct FrameChoice {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  bool last = false;
  bool operator==(const FrameChoice&) const = default;
};

// "all", "last", "N", "N-M", or a comma-separated list of them; nothing
// for anything else (a frame 0, a range that runs backwards, an empty part).
std::optional<FrameChoice> ParseFrameList(std::string_view text);

// The frames of a timeline of `count` that `choice` names, in order, each
// once; those past its end are not there.
std::vector<std::uint32_t> ChosenFrames(const FrameChoice& choice, std::uint32_t count);

// As Flash's quality setting: low paints without anti-aliasing; medium,
// high (the default) and best all paint with it, as our painter has one
// anti-aliasing alone.
enum class FrameQuality : std::uint8_t { kLow, kMedium, kHigh, kBest };
std::optional<FrameQuality> FrameQualityNamed(std::string_view name);

struct FrameRequest {
  FrameChoice frames;
  bool transparent = false;  // no background painted
  FrameQuality quality = FrameQuality::kHigh;
  bool svg = false;  // frames/<n>.SVG beside each frames/<n>.PNG
};

}  // namespace quarrimo
