// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state that the tag handlers keep from one tag to the next, and what a
// handler works with. The state belongs to one walk: born empty when the
// walk starts, gone when it ends.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/inflate.h"
#include "extract/catalogue.h"
#include "extract/characters.h"
#include "extract/extract_mode.h"
#include "extract/frame_choice.h"
#include "extract/front_end.h"
#include "extract/memory_budget.h"
#include "extract/movie_bitmaps.h"
#include "extract/problem_codes.h"
#include "extract/problem_tally.h"
#include "extract/shared_memory_budget.h"
#include "platform/bytes.h"
#include "platform/limits.h"
#include "swf/movie.h"
#include "swf/records.h"
#include "swf/tag.h"

namespace quarrimo {

// A timeline's sound stream: the movie's own (in WalkState) or a sprite's.
struct StreamState {
  std::string stream_extension;                      // extension of the latest recognised stream head
  std::vector<ByteView> stream_blocks;               // payload of the current sound stream: its blocks, in the movie
  std::uint16_t streams_closed = 0;                  // streams closed at a head so far
  ItemOrigin stream_origin;                          // the current stream's head, or its first block
  std::optional<SoundStreamHeadRecord> stream_head;  // the latest stream head read
};

// The state that the tag handlers of one movie keep from one tag to the next.
// Its stream state is the movie's main timeline's.
struct WalkState : StreamState {
  // JPEG images
  ByteView jpeg_tables;                   // tables of the latest JPEGTables tag (in the movie)
  ByteView pending_jpeg;                  // DefineBits data that waits for its tables (in the movie)
  std::uint16_t image_id = 0;             // character id of the latest image tag
  bool jpeg_tables_seen = false;          // a JPEGTables tag came, even an empty one
  std::uint16_t pending_jpeg_id = 0;      // character id of the DefineBits in pending_jpeg
  std::uint64_t pending_jpeg_offset = 0;  // where that DefineBits lies
  // Every image character, for the fills that draw with them (each image
  // tag's handler notes its tag first).
  std::shared_ptr<MovieBitmaps> bitmaps = std::make_shared<MovieBitmaps>();
  // Full mode: every vector character, with the bitmaps, for the items that
  // are drawn from them when they are made; and what those items share of
  // the walk to draw with (vector_handlers.cpp's, made with the first).
  std::shared_ptr<MovieCharacters> characters = std::make_shared<MovieCharacters>(bitmaps);
  std::shared_ptr<const void> drawing;
  // The fonts' codes, read once for all the texts listed (scene_handlers.cpp's).
  std::shared_ptr<void> listing_fonts;

  // Sounds
  std::string sound_extension;  // extension of the latest recognised DefineSound

  // Video streams by character id, filled by their VideoFrame tags (full mode).
  std::map<std::uint16_t, std::shared_ptr<struct VideoStream>> video_streams;

  // With --frames: the main timeline's own tags that build its frames, as
  // the walk passes them (frame_items.h), played at the movie's end.
  std::vector<Tag> timeline;
};

class TagContext;

// What every walk of one open shares: a movie's own walk and the walks of
// the movies embedded in it list into one catalogue, draw on one memory
// budget and one padding allowance, and report into one list of problems.
struct OpenContext {
  OpenContext(const Limits& open_limits, ExtractMode open_mode, Catalogue& open_catalogue, FrontEnd& front_end,
              std::vector<Problem>& open_problems, SharedMemoryBudget::Share* share = nullptr)
      : limits(open_limits), mode(open_mode), catalogue(open_catalogue), ui(front_end), problems(open_problems),
        memory(open_limits, share), tally(open_limits) {}

  // Keeps a problem of any walk of the open, within the limits on problems:
  // one of a code that has had its share is only counted (its fold is
  // added by AddFolds), and one past the most a movie may have, or that
  // the budget cannot hold, ends the open instead (Halt).
  void Record(Problem problem);
  // Ends every walk of the open where it is, for a limit of the whole movie:
  // `problem` is its last word, told whatever the limits on problems.
  void Halt(Problem problem);
  // What was only counted, one problem per code, after the rest.
  void AddFolds();

  const Limits& limits;
  ExtractMode mode;
  Catalogue& catalogue;
  FrontEnd& ui;
  std::vector<Problem>& problems;
  // What the movie may take: its body, its embedded movies' bodies, a fixed
  // cost per item and the items that outgrow their tags (bitmaps, decoded
  // pictures).
  MemoryBudget memory;
  std::uint64_t items = 0;            // listed so far, by every walk of the open
  std::uint64_t embedded_movies = 0;  // opened so far
  ProblemTally tally;                 // the problems of every walk of the open
  // A limit of the whole movie was reached (its problem is reported): every
  // walk ends where it is, and nothing more is listed.
  bool stopped = false;
  std::uint64_t unbacked_bitmap_bytes = 0;  // zero padding that the bitmaps' data could not fill
  bool list_only = false;                   // SwfExtractor::SetListOnly
  ItemFamilies families = AllFamilies();    // SwfExtractor::SetFamilies: what is listed
  double scale = 1;                         // SwfExtractor::SetScale: of the pictures drawn
  std::optional<FrameRequest> frames;       // SwfExtractor::SetFrames: the main timeline's, painted
  Inflater inflater;                        // one decoder for all of the open's bitmaps
  // Opens the movie that binary data `id` holds and lists its media after
  // it (TagContext::WalkEmbeddedMovie); set by whoever opens the movie, so
  // that the handlers need not know how movies are opened.
  void (*walk_embedded)(TagContext& parent, std::uint16_t id, ByteView data) = nullptr;
};

// What a handler works with: the movie it walks, that movie's walk state, the
// open's shared parts, and the one way to add an item.
class TagContext {
 public:
  TagContext(OpenContext& open_context, WalkState& walk_state, ByteView movie_bytes,
             std::shared_ptr<const void> owner, std::string prefix = {}, int depth = 0)
      : open(open_context), state(walk_state), limits(open_context.limits), movie(movie_bytes),
        movie_owner(std::move(owner)), line_prefix(std::move(prefix)), movie_depth(depth) {}

  // Puts the item in the catalogue and tells the front end, in one step. The
  // items of an embedded movie have its path before their lines ("5/").
  void Add(Item item);
  // Records a problem of this movie, with its path when it is an embedded one.
  void Report(Problem problem);
  // Lists the media of the movie that binary data `id` holds, each line
  // under "<id>/", right after the binary data's own item.
  void WalkEmbeddedMovie(std::uint16_t id, ByteView data) {
    if (open.walk_embedded != nullptr) open.walk_embedded(*this, id, data);
  }
  // Ends the open where it is, for a limit of the whole movie: reports
  // `problem` as the movie's own and throws it, to leave the handler; the
  // walks then stop (OpenContext::stopped).
  [[noreturn]] void Stop(Problem problem);

  // Bytes that are pieces of the movie, in order: the item points into the
  // movie and keeps it alive rather than copy them.
  ItemBytes MoviePieces(std::vector<ByteView> pieces) const { return ItemBytes(movie_owner, movie, std::move(pieces)); }
  // Where `part` (a span inside the movie) begins in it.
  std::uint64_t OffsetOf(ByteView part) const { return static_cast<std::uint64_t>(part.data() - movie.data()); }

  OpenContext& open;
  WalkState& state;
  const Limits& limits;
  ByteView movie;  // FSwfData, or the embedded movie this walk opened
  std::shared_ptr<const void> movie_owner;
  std::string line_prefix;  // "" for the movie itself, "5/", "5/9/" for movies embedded in it
  int movie_depth = 0;      // 0 for the movie itself
  int sprite_depth = 0;     // sprites looked into around the tag at hand
  std::uint16_t sprite = 0;  // the sprite whose timeline holds the tag at hand, 0 for the movie's own
  MovieHeader header;  // of the movie this walk opened
};

using TagHandler = void (*)(TagContext&, const Tag&);

// Reads an image tag's record (`read`: ReadLosslessBitmap, ReadJpeg) and makes
// its id the latest image's. The id counts even when the rest of the body is
// too short for the record, as it always has for the lines of JPEG items.
template <typename Record>
Record ReadImageRecord(WalkState& state, const Tag& tag, Record (*read)(const Tag&)) {
  try {
    Record record = read(tag);
    state.image_id = record.id;
    return record;
  } catch (const ProblemError&) {
    if (const std::optional<std::uint16_t> id = CharacterIdOf(tag)) state.image_id = *id;
    throw;
  }
}

}  // namespace quarrimo
