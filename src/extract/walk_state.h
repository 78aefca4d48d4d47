#pragma once
// The state that the tag handlers keep from one tag to the next, and what a
// handler works with. The state belongs to one walk: born empty when the
// walk starts, gone when it ends.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codec/inflate.h"
#include "extract/catalogue.h"
#include "extract/front_end.h"
#include "extract/memory_budget.h"
#include "platform/bytes.h"
#include "platform/limits.h"
#include "swf/tag.h"

namespace quarrimo {

struct WalkState {
  // JPEG images
  ByteView JpegTablesData;     // tables of the latest JPEGTables tag (in the movie)
  ByteView PendingJpegData;    // DefineBits data that waits for its tables (in the movie)
  std::uint16_t ImageCharacterId = 0;  // character id of the latest image tag
  bool JpegTablesSeen = false;         // a JPEGTables tag came, even an empty one
  std::uint16_t PendingJpegId = 0;     // character id of the DefineBits in PendingJpegData
  std::uint64_t PendingJpegOffset = 0;  // where that DefineBits lies

  // Lossless bitmaps
  std::uint64_t UnbackedBitmapBytes = 0;  // zero padding that the bitmaps' data could not fill
  Inflater BitmapInflater;                // one decoder for all of the walk's bitmaps

  // Sounds
  std::string SoundExt;   // extension of the latest recognised DefineSound
  std::string StreamExt;  // extension of the latest recognised stream head
  std::vector<ByteView> StreamBytes;  // payload of the current sound stream: its blocks, in the movie
  std::uint16_t StreamNumber = 0;     // streams closed at a head so far
  ItemOrigin StreamOrigin;            // the current stream's head, or its first block

  // What the items that outgrow their tags (bitmaps) may take.
  MemoryBudget Memory;
};

// What a handler works with: the movie, the walk's state and limits, and the
// one way to add an item.
class TagContext {
 public:
  TagContext(ByteView movie_bytes, std::shared_ptr<const void> owner, WalkState& walk_state,
             const Limits& walk_limits, Catalogue& catalogue, FrontEnd& ui)
      : movie(movie_bytes), movie_owner(std::move(owner)), state(walk_state), limits(walk_limits),
        catalogue_(catalogue), ui_(ui) {}

  // Puts the item in the catalogue and tells the front end, in one step.
  void Add(Item item) { ui_.ItemAdded(catalogue_.Add(std::move(item))); }

  // Bytes that are pieces of the movie, in order: the item points into the
  // movie and keeps it alive rather than copy them.
  ItemBytes MoviePieces(std::vector<ByteView> pieces) const { return ItemBytes(movie_owner, movie, std::move(pieces)); }

  ByteView movie;  // FSwfData
  std::shared_ptr<const void> movie_owner;
  WalkState& state;
  const Limits& limits;

 private:
  Catalogue& catalogue_;
  FrontEnd& ui_;
};

using TagHandler = void (*)(TagContext&, const Tag&);

}  // namespace quarrimo
