// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bitmap filters of a display object, applied to its picture.

#include <vector>

#include "render/bitmap_source.h"
#include "swf/filter_records.h"

namespace quarrimo {

// `filters` applied in turn to `picture`, a premultiplied RGBA picture of one
// display object alone (transparent around it), in place; blur radii, distances
// and the like are in stage pixels, times `scale` pixels per stage pixel.
void ApplyFilters(Bitmap& picture, const std::vector<Filter>& filters, double scale);

}  // namespace quarrimo
