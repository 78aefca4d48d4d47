#include "platform/jpeg_image.h"

namespace quarrimo {

void JpegImage::LoadFromBytes(std::span<const std::uint8_t> bytes) {
  bytes_.assign(bytes.begin(), bytes.end());
}

}  // namespace quarrimo
