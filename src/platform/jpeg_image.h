#pragma once
// Our stand-in for the platform's JPEG image object: it holds the JPEG bytes
// exactly as they were assembled, reads the header when loaded, decodes the
// pixels only when asked to, and saves the held bytes unchanged.
//
// Since SWF 8 the image tags may carry a PNG or GIF file in place of a JPEG.
// Such an image is held here too (HoldEncoded), as it stands and without any
// JPEG parsing, so that every image item lives in the same slots and is saved
// the same way; its pixels are for an image reader that knows its format.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/item_bytes.h"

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
  // Corrupt-data warnings libjpeg raised on the way (a truncated scan, say):
  // the picture is still complete in size, but parts of it may be grey.
  int warnings = 0;
};

enum class ImageFormat { Jpeg, Png, Gif };

class JpegImage {
 public:
  // Decode() refuses pictures above this many pixels (8192 × 8192, room for
  // the largest bitmap a Flash player shows) rather than allocate whatever a
  // header claims; such a picture is still held, listed and saved.
  static constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t{1} << 26;

  // Copies the bytes in and parses the JPEG header (image size). A header the
  // decoder rejects throws JpegError.
  void LoadFromBytes(std::span<const std::uint8_t> bytes);
  // The same, taking over an assembled buffer instead of copying it.
  void LoadFromBytes(std::vector<std::uint8_t>&& bytes);
  // The same for bytes in pieces (of the movie, say), read where they lie.
  void LoadFromPieces(ItemBytes bytes);

  // Copies an already-encoded PNG or GIF file in, as it stands. Width() and
  // Height() come from its signature block when it has one, else stay 0.
  void HoldEncoded(std::span<const std::uint8_t> bytes, ImageFormat format);
  void HoldEncoded(std::vector<std::uint8_t>&& bytes, ImageFormat format);
  void HoldEncoded(ItemBytes bytes, ImageFormat format);

  // Decodes the whole picture to RGB (greyscale and CMYK pictures converted);
  // throws JpegError on damaged data and std::logic_error for a PNG or GIF.
  DecodedPixels Decode() const;

  // The held bytes in one span (pieces are joined once, on first asking).
  std::span<const std::uint8_t> HeldBytes() const { return bytes_.Contiguous(); }
  // The held bytes as pieces, in order: what saving writes.
  std::span<const ByteSpan> HeldPieces() const { return bytes_.Pieces(); }
  ItemBytes& Held() { return bytes_; }
  const ItemBytes& Held() const { return bytes_; }
  ImageFormat Format() const { return format_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  ItemBytes bytes_;
  ImageFormat format_ = ImageFormat::Jpeg;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace quarrimo
