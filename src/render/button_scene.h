// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A button's states as scenes: the characters of the records shown in the
// state, by depth (records of one depth in their order), each under its
// record's matrix and, in DefineButton2, its colour transform (a
// DefineButton's come from its DefineButtonCxform, applied to every
// record). What a record shows:
// - a shape, as it is defined;
// - a morph shape at its start (ratio 0), as a button places it;
// - a static text, or an edit text in embedded outlines (text_scene.h);
// - another button, in its up state, nested at most kMostNestedButtons
//   deep and never inside itself;
// - a sprite is not drawn (its first frame would need the timeline's
//   display list): noted, as is an id the movie does not define and a
//   character a button cannot show.
// The hit-test state has no picture: it is where the button takes the
// pointer, not what it shows.

#include <cstdint>

#include "render/scene.h"
#include "swf/button_records.h"

namespace quarrimo {

enum class ButtonState : std::uint8_t { kUp, kOver, kDown };

// Whether any record of `button` is shown in `state`.
bool ButtonHasState(const DefineButtonRecord& button, ButtonState state);

inline constexpr int kMostNestedButtons = 8;

// The scene of `button` in `state`, in the button's twips.
Scene ButtonSceneOf(const DefineButtonRecord& button, ButtonState state, CharacterSource& characters);

}  // namespace quarrimo
