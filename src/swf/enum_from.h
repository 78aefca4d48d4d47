// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File data becomes an enum only by matching one of its values, never by a
// cast: each `...From` function of the records is Known over its enumerators.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace quarrimo {

// The enumerator among `known` whose value is `value`.
template <typename Enum, std::size_t N>
constexpr std::optional<Enum> Known(std::uint8_t value, const std::array<Enum, N>& known) {
  for (const Enum e : known)
    if (static_cast<std::uint8_t>(e) == value) return e;
  return std::nullopt;
}

}  // namespace quarrimo
