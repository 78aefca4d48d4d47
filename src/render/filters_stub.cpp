// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the filters while they are written apart: the picture is
// left as it is.
#include "render/filters.h"

namespace quarrimo {

void ApplyFilters(Bitmap& /*picture*/, const std::vector<Filter>& /*filters*/, double /*scale*/) {}

}  // namespace quarrimo
