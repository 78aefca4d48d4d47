#include "extract/sound_handlers.h"

namespace quarrimo {

void DefineSoundHandler(TagContext&, const Tag&) {}
void SoundStreamHeadHandler(TagContext&, const Tag&) {}
void SoundStreamBlockHandler(TagContext&, const Tag&) {}
void FlushSoundStream(TagContext&, bool) {}

}  // namespace quarrimo
