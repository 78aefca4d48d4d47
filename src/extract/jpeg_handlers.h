#pragma once
// DefineBits (6) with JPEGTables (8), DefineBitsJPEG2 (21), DefineBitsJPEG3 (35).

#include "swf/walk_state.h"

namespace quarrimo {

void JpegTablesHandler(TagContext& ctx, const Tag& tag);
void DefineBitsHandler(TagContext& ctx, const Tag& tag);
void DefineBitsJpeg2Handler(TagContext& ctx, const Tag& tag);
void DefineBitsJpeg3Handler(TagContext& ctx, const Tag& tag);

// Runs where the movie ends (its End tag, or the point where a damaged movie
// breaks off): a DefineBits still waiting for tables is dealt with here.
void FlushPendingJpeg(TagContext& ctx);

}  // namespace quarrimo
