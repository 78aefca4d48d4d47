#include "platform/jpeg_image.h"

#include <string>

namespace quarrimo {

JpegError::JpegError(int code) : std::runtime_error("JPEG error #" + std::to_string(code)), code_(code) {}

// Placeholder until the libjpeg-backed implementation lands: holds the bytes.
void JpegImage::LoadFromBytes(std::span<const std::uint8_t> bytes) { bytes_.assign(bytes.begin(), bytes.end()); }

DecodedPixels JpegImage::Decode() const { throw JpegError(0); }

}  // namespace quarrimo
