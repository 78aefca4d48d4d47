// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A PNG file's pixels as the tests read them: libpng's simplified reader,
// any PNG as 8-bit straight RGBA, its refusal a failure of the test.

#include <gtest/gtest.h>
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bytes.h"

namespace quarrimo::test {

struct PngPixels {
  std::uint32_t width = 0, height = 0;
  Bytes rgba;  // straight RGBA, top row first
  const std::uint8_t* At(std::uint32_t x, std::uint32_t y) const { return &rgba[(std::size_t{y} * width + x) * 4]; }
  // The pixel's red, green, blue and alpha, to compare with a list of four.
  std::vector<int> Pixel(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = At(x, y);
    return {p[0], p[1], p[2], p[3]};
  }
};

inline PngPixels ReadPngPixels(ByteView png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    ADD_FAILURE() << "libpng refuses the file: " << image.message;
    return {};
  }
  image.format = PNG_FORMAT_RGBA;
  PngPixels out{image.width, image.height, Bytes(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr))
    ADD_FAILURE() << "libpng cannot read the file: " << image.message;
  return out;
}

}  // namespace quarrimo::test
