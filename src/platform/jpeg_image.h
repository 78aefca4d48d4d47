#pragma once
// Our stand-in for the platform's JPEG image object: it holds the JPEG bytes
// exactly as they were assembled, reads the header when loaded, decodes the
// pixels only when asked to, and saves the held bytes unchanged.

#include <cstdint>
#include <span>
#include <vector>

namespace quarrimo {

class JpegImage {
 public:
  // Copies the bytes in and parses the JPEG header (image size). A header the
  // decoder rejects throws JpegError ("JPEG error #%d").
  void LoadFromBytes(std::span<const std::uint8_t> bytes);

  std::span<const std::uint8_t> HeldBytes() const { return bytes_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  std::vector<std::uint8_t> bytes_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace quarrimo
