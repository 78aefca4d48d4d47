// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pixel conversions between what movies store and what picture files hold.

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

}  // namespace quarrimo
