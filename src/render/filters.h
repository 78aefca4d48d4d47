// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bitmap filters of a placement (PlaceObject3's FILTERLIST), applied to
// the picture of one display object as the player applies them:
// - blurs are box blurs, `passes` of them, each horizontal then vertical, a
//   box as wide as blur_x (or blur_y) pixels, its two outer taps weighted by
//   the fraction of a pixel the width leaves (in 255ths, as the player's
//   fixed point has it); a width of one pixel or less does nothing, and
//   widths above 255 stage pixels are taken as 255. Each pass costs the same
//   whatever its width (running sums), so a blur of 255 at quality 15 on a
//   large picture ends in bounded time;
// - drop shadow, glow and gradient glow blur the object's alpha alone and
//   paint their colour (or the gradient's colour at that level) by it,
//   times their strength, under the object (outer), inside it by its missing
//   alpha (inner), alone where it is not (knockout), or without it (the
//   composite-source bit cleared: a shadow's "hide object");
// - bevel and gradient bevel compare the blurred alpha a distance along the
//   angle on either side: a highlight where it is higher ahead, a shadow
//   where it is lower, inside the object, outside it, or both (on top);
// - convolution and colour matrix work on straight (unpremultiplied) colour
//   in 0..255, as the player does, and premultiply what they make.
// Pixels beyond the picture count as transparent (a convolution's clamp
// takes the picture's edge), and what a filter paints beyond it is lost:
// the picture keeps its size.

#include <vector>

#include "render/bitmap_source.h"
#include "swf/filter_records.h"

namespace quarrimo {

// `filters` applied in turn to `picture`, a premultiplied RGBA picture of one
// display object alone (transparent around it), in place; blur radii, distances
// and the like are in stage pixels, times `scale` pixels per stage pixel.
void ApplyFilters(Bitmap& picture, const std::vector<Filter>& filters, double scale);

}  // namespace quarrimo
