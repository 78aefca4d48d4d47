#pragma once
// DefineBitsLossless (20): a lossless bitmap into a complete BMP file image.

#include "extract/walk_state.h"

namespace quarrimo {

void DefineBitsLosslessHandler(TagContext& ctx, const Tag& tag);

}  // namespace quarrimo
