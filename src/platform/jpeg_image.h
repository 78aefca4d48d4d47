#pragma once
// Our stand-in for the platform's JPEG image object: it holds the JPEG bytes
// exactly as they were assembled, reads the header when loaded, decodes the
// pixels only when asked to, and saves the held bytes unchanged.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace quarrimo {

// A decoder error, with the decoder's message number: "JPEG error #%d".
class JpegError : public std::runtime_error {
 public:
  explicit JpegError(int code);
  int code() const { return code_; }

 private:
  int code_;
};

struct DecodedPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes per pixel, top row first, rows packed
};

class JpegImage {
 public:
  // Copies the bytes in and parses the JPEG header (image size). A header the
  // decoder rejects throws JpegError.
  void LoadFromBytes(std::span<const std::uint8_t> bytes);

  // Decodes the whole picture; throws JpegError on damaged data.
  DecodedPixels Decode() const;

  std::span<const std::uint8_t> HeldBytes() const { return bytes_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  std::vector<std::uint8_t> bytes_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace quarrimo
