// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pixel conversions between what movies store, what picture files hold and
// what drawing takes (premultiplied red, green, blue, alpha).

#include <cstdint>
#include <span>

namespace quarrimo {

// Alpha-premultiplied (alpha, red, green, blue) pixels, as lossless bitmaps
// with alpha store them, into straight (red, green, blue, alpha), in place.
// A pixel of alpha 0 becomes transparent black; a colour above its alpha
// (which premultiplied data cannot hold) is clamped to full.
void PremultipliedArgbToRgba(std::span<std::uint8_t> pixels);

// Undoes premultiplication of (red, green, blue, alpha) pixels in place.
void UnpremultiplyRgba(std::span<std::uint8_t> pixels);

// Straight (red, green, blue, alpha) pixels premultiplied in place: each
// colour times its alpha over 255, rounded to the nearest.
void PremultiplyRgba(std::span<std::uint8_t> pixels);

// Premultiplied (red, green, blue, alpha) pixels in place, a colour above its
// alpha (which premultiplied data cannot mean: a movie written wrongly)
// clamped to that alpha, as the player draws it.
void ClampColoursToAlpha(std::span<std::uint8_t> pixels);

// Premultiplied (alpha, red, green, blue) pixels, as lossless bitmaps with
// alpha store them, into premultiplied (red, green, blue, alpha), in place,
// a colour above its alpha clamped to it.
void PremultipliedArgbToPremultipliedRgba(std::span<std::uint8_t> pixels);

}  // namespace quarrimo
