#include "extract/jpeg_handlers.h"

namespace quarrimo {

void JpegTablesHandler(TagContext&, const Tag&) {}
void DefineBitsHandler(TagContext&, const Tag&) {}
void DefineBitsJpeg2Handler(TagContext&, const Tag&) {}
void DefineBitsJpeg3Handler(TagContext&, const Tag&) {}
void FlushPendingJpeg(TagContext&) {}

}  // namespace quarrimo
