// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The timeline player: the display list of every frame of the main
// timeline, as the player builds it without running scripts.
//
// Each ShowFrame ends a frame; the frame's PlaceObject and RemoveObject
// tags change the list before it is shown. A sprite placed on a timeline
// gets its own display list, which shows the sprite's first frame in the
// frame it is placed and advances one frame per frame of its parent from
// there, looping at its end, sprites in sprites alike. A sprite obeys its
// own simple actions (DoAction's Stop, Play, NextFrame, PreviousFrame,
// GotoFrame and GotoLabel) at the end of its frame, as the player does:
// a sprite that stops stays where it is, a goto jumps there (and runs that
// frame's actions in turn); a goto backwards, and a loop, rebuild the list
// from the sprite's first frame, the objects that stand again at the same
// depth as the same character keeping their own state. The main timeline's
// actions are not obeyed, so that its frame N is always the frame reached
// by playing frames 1 to N in order.
//
// Display lists are shared: a frame in which a timeline changes nothing
// (its own objects and its sprites' lists) holds the same list as the frame
// before it. The same tags always make the same lists.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/bytes.h"
#include "platform/limits.h"
#include "render/display_list.h"
#include "swf/tag.h"

namespace quarrimo {

// Where the player finds the sprites its timelines place (the extractor's
// character dictionary; a test's own tags).
struct SpriteTags {
  ByteView tags;             // the sprite's own tag stream, after its id and frame count
  std::uint64_t offset = 0;  // where it begins in the movie
};
class SpriteSource {
 public:
  virtual ~SpriteSource() = default;
  // The tags of sprite `id`, or nothing when the movie defines no sprite
  // under it (or one too short to hold its head).
  virtual std::optional<SpriteTags> Sprite(std::uint16_t id) = 0;
};

// What the player passed over, for the caller to report: one note for each
// kind and id, counting how often it was met.
enum class TimelineNoteKind : std::uint8_t {
  // id: the tag's code; offset: the first such tag. A PlaceObject,
  // RemoveObject, FrameLabel, DoAction or SetBackgroundColor that could not
  // be read (left out), or a sprite whose body could not be.
  kTagUnreadable,
  // id: a sprite placed deeper than Limits::sprite_nesting (drawn empty).
  kSpritesTooDeep,
  // index: Limits::frame_objects; a placement past it (the tag) is left out.
  kTooManyObjects,
  // id: the sprite whose actions jumped more than Limits::frame_jumps
  // times in one frame (it stops where the last jump left it).
  kTooManyJumps,
  // id: a sprite whose tags break off before their End tag (played as far
  // as they go).
  kSpriteBrokenOff,
  // id: the depth of a mask whose clip depth (index) lies below its own
  // depth (it masks nothing).
  kClipDepthBelowDepth,
};

struct TimelineNote {
  TimelineNoteKind kind = TimelineNoteKind::kTagUnreadable;
  std::uint16_t id = 0;
  std::uint64_t index = 0;   // what the kind says
  std::uint16_t tag = 0;     // the code of the first tag met that it is of (0: none)
  std::uint64_t offset = 0;  // in the movie, of that tag
  std::uint64_t count = 1;
  bool operator==(const TimelineNote&) const = default;
};

struct Timeline {
  std::vector<TimelineFrame> frames;  // from frame 1
  std::vector<TimelineNote> notes;    // in the order first met
  // What the frames' display lists hold, roughly, in bytes (each list that
  // is not shared with the frame before it).
  std::uint64_t list_bytes = 0;
};

// The frames of the main timeline whose tags are `tags` (in order: the
// movie's own PlaceObject, RemoveObject, ShowFrame, FrameLabel and
// SetBackgroundColor tags; any others are passed over), the sprites from
// `sprites`. A timeline's frames end with its last ShowFrame; one without
// any has a single frame of what its tags place. Only the first
// `most_frames` frames are made. Looks at the thread's processor time
// limit (platform/processor_time.h) as it goes.
Timeline PlayTimeline(std::span<const Tag> tags, SpriteSource& sprites, const Limits& limits,
                      std::uint32_t most_frames = UINT32_MAX);

// What playing holds beside the lists it leaves, at most: the timelines'
// tags read (`main_tags` of the main timeline's, `sprite_bytes` of the
// sprites' bodies, each of whose PlaceObject takes at least 5 bytes).
std::uint64_t PlayingCost(std::uint64_t main_tags, std::uint64_t sprite_bytes);

// The number of frames PlayTimeline makes of `tags`, without playing them.
std::uint32_t TimelineFrameCount(std::span<const Tag> tags);

}  // namespace quarrimo
