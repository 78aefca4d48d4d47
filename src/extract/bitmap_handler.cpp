#include "extract/bitmap_handler.h"

namespace quarrimo {

void DefineBitsLosslessHandler(TagContext&, const Tag&) {}

}  // namespace quarrimo
