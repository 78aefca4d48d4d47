// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/frame_choice.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace quarrimo {
namespace {

// Turns the text of a frame request into ranges, and the ranges into frame numbers. ParseFrameList
// cuts the text at commas and reads numbers through FrameNumber, which refuses zero, a sign, stray
// characters and whatever does not fit 32 bits. ChosenFrames fits the ranges to a timeline's
// length later, so a list can be parsed before that length is known.
std::optional<std::uint32_t> FrameNumber(std::string_view text) {
  std::uint32_t n = 0;
  if (text.empty() || text.front() == '+') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size() || n == 0) return std::nullopt;
  return n;
}

}  // namespace

std::optional<FrameChoice> ParseFrameList(std::string_view text) {
  FrameChoice choice;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    if (part == "all") {
      choice.ranges.emplace_back(1, std::numeric_limits<std::uint32_t>::max());
    } else if (part == "last") {
      choice.last = true;
    } else if (const std::size_t dash = part.find('-'); dash != std::string_view::npos) {
      const std::optional<std::uint32_t> first = FrameNumber(part.substr(0, dash));
      const std::optional<std::uint32_t> last = FrameNumber(part.substr(dash + 1));
      if (!first || !last || *last < *first) return std::nullopt;
      choice.ranges.emplace_back(*first, *last);
    } else if (const std::optional<std::uint32_t> n = FrameNumber(part)) {
      choice.ranges.emplace_back(*n, *n);
    } else {
      return std::nullopt;
    }
    if (comma == std::string_view::npos) break;
    // After a trailing comma the next part is empty and is refused, so "1," gives nothing at all
    // rather than frame 1.
    text.remove_prefix(comma + 1);
  }
  return choice;
}

std::vector<std::uint32_t> ChosenFrames(const FrameChoice& choice, std::uint32_t count) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  for (const auto& [first, last] : choice.ranges)
    if (first <= count) ranges.emplace_back(first, std::min(last, count));
  if (choice.last && count > 0) ranges.emplace_back(count, count);
  std::sort(ranges.begin(), ranges.end());
  std::vector<std::uint32_t> frames;
  for (const auto& [first, last] : ranges) {
    // Starts past the last frame listed, which the sorting makes enough to avoid repeats: after
    // 1-5, the range 3-7 starts at 6 and adds 6 and 7, while 2-4 adds none.
    std::uint32_t n = frames.empty() ? first : std::max(first, frames.back() + 1);
    // With `last` at the 32-bit maximum n <= last always holds, so the loop ends when n wraps to
    // 0.
    for (; n <= last && n != 0; ++n) frames.push_back(n);
  }
  return frames;
}

std::optional<FrameQuality> FrameQualityNamed(std::string_view name) {
  if (name == "low") return FrameQuality::kLow;
  if (name == "medium") return FrameQuality::kMedium;
  if (name == "high") return FrameQuality::kHigh;
  if (name == "best") return FrameQuality::kBest;
  return std::nullopt;
}

}  // namespace quarrimo
