// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// DefineBitsLossless (20): a lossless bitmap into a complete BMP file image.

#include "extract/walk_state.h"

namespace quarrimo {

void DefineBitsLosslessHandler(TagContext& ctx, const Tag& tag);
// DefineBitsLossless2 (36), in full mode: a bitmap with alpha, as a PNG item
// "<id>.PNG" with straight alpha.
void DefineBitsLossless2Handler(TagContext& ctx, const Tag& tag);

}  // namespace quarrimo
