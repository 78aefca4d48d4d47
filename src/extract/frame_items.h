// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main timeline's frames as items (--frames): "frames/<n>.PNG" (png),
// the stage at the walk's scale as the timeline player (render/timeline.h)
// builds frame n and the frame painter (render/frame_painter.h) paints it,
// over the movie's background unless it is asked to be transparent, and
// when asked "frames/<n>.SVG" (svg) beside it, the same display list as an
// SVG document (render/frame_svg.h). The
// walk notes the main timeline's tags as it passes them; at the movie's
// end the timeline is played once and an item added for each frame asked,
// after every other item of the movie. Each frame is painted only when its
// item is made, from the display list the play left it (shared with the
// frames around it) and the movie's character dictionary.

#include "extract/walk_state.h"
#include "swf/tag.h"

namespace quarrimo {

// Whether the walk keeps `tag` of the movie's own timeline for its frames.
bool IsFrameTag(std::uint16_t code);

// Keeps `tag` (of the movie's own timeline, not a sprite's) when frames
// are asked for, charging what it holds to the movie's budget.
void NoteFrameTag(TagContext& ctx, const Tag& tag);

// At the movie's end: plays its main timeline and adds the frames asked
// for; what the play passed over is reported. A request whose frames
// together pass Limits::frames_pixels is refused before anything is played.
void AddFrameItems(TagContext& ctx);

}  // namespace quarrimo
