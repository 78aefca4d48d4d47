#pragma once
// The state that the tag handlers keep from one tag to the next. It belongs
// to one walk: born empty when the walk starts, gone when it ends.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/inflate.h"
#include "platform/memory_budget.h"
#include "swf/byte_reader.h"

namespace quarrimo {

class Catalogue;
class FrontEnd;

struct WalkState {
  // JPEG images
  ByteView JpegTablesData;     // tables of the latest JPEGTables tag (in the movie)
  ByteView PendingJpegData;    // DefineBits data that waits for its tables (in the movie)
  std::uint16_t ImageCharacterId = 0;  // character id of the latest image tag
  bool JpegTablesSeen = false;         // a JPEGTables tag came, even an empty one
  std::uint16_t PendingJpegId = 0;     // character id of the DefineBits in PendingJpegData

  // Lossless bitmaps
  std::uint64_t UnbackedBitmapBytes = 0;  // zero padding that the bitmaps' data could not fill
  Inflater BitmapInflater;                // one decoder for all of the walk's bitmaps

  // Sounds
  std::string SoundExt;   // extension of the latest recognised DefineSound
  std::string StreamExt;  // extension of the latest recognised stream head
  std::vector<ByteView> StreamBytes;  // payload of the current sound stream: its blocks, in the movie
  std::uint16_t StreamNumber = 0;  // streams closed at a head so far

  // What the items that outgrow their tags (bitmaps) may take.
  MemoryBudget Memory;
};

// One tag as a handler sees it: its code, the offset B of its body in the
// movie, and the body itself (L = body.size()). The span never reaches past
// the body, so a handler cannot read into the next tag.
struct Tag {
  std::uint16_t code = 0;
  std::uint32_t offset = 0;
  ByteView body;
};

// What a handler works with.
struct TagContext {
  ByteView movie;  // FSwfData
  std::shared_ptr<const void> movie_owner;  // what items keep alive when they point into the movie
  WalkState& state;
  Catalogue& catalogue;
  FrontEnd& ui;
};

using TagHandler = void (*)(TagContext&, const Tag&);

}  // namespace quarrimo
