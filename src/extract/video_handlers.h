// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// DefineVideoStream (60) and VideoFrame (61), in full mode: each video
// stream, with the frames that name it, as an FLV file "<id>.FLV".

#include "extract/walk_state.h"

namespace quarrimo {

void DefineVideoStreamHandler(TagContext& ctx, const Tag& tag);
void VideoFrameHandler(TagContext& ctx, const Tag& tag);

}  // namespace quarrimo
