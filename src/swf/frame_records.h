// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The other tags a frame holds beside its display list's: DoAction (12) as
// far as the timeline's own simple actions go, StartSound and StartSound2
// (15, 89) with their SOUNDINFO, and DefineScalingGrid (78), kept for the
// day a sprite or button is drawn stretched by it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "swf/basic_records.h"
#include "swf/tag.h"

namespace quarrimo {

// The actions that move a timeline without a stack or a variable: what a
// player can obey without running a script. Anything else is kOther, and
// ends the list, since what follows it may depend on what it did.
struct TimelineAction {
  enum class Kind : std::uint8_t { kStop, kPlay, kNextFrame, kPreviousFrame, kGotoFrame, kGotoLabel, kOther };
  Kind kind = Kind::kOther;
  std::uint16_t frame = 0;  // kGotoFrame's, from 0
  std::string label{};      // kGotoLabel's, as the file holds it
  bool operator==(const TimelineAction&) const = default;
};

// The actions in order, up to the first that is none of the simple ones
// (then the last is kOther) or the end of the list.
std::vector<TimelineAction> ReadDoAction(const Tag& tag);

struct StartSoundRecord {
  // StartSound: the DefineSound's id; StartSound2 names its sound by class.
  std::uint16_t sound_id = 0;
  std::optional<ByteView> class_name{};
  SoundInfo info;
};
StartSoundRecord ReadStartSound(const Tag& tag);

// The nine-slice grid of a sprite or button, in its twips.
struct ScalingGridRecord {
  std::uint16_t character_id = 0;
  TwipsRect splitter;
};
ScalingGridRecord ReadDefineScalingGrid(const Tag& tag);

}  // namespace quarrimo
