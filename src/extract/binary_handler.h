// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// DefineBinaryData (87), in full mode: the data as it stands, and when it is
// a movie, that movie's media listed right after it.

#include "extract/walk_state.h"

namespace quarrimo {

void DefineBinaryDataHandler(TagContext& ctx, const Tag& tag);

}  // namespace quarrimo
