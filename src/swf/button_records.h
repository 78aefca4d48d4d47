// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Buttons as typed records: DefineButton and DefineButton2 (7, 34), the
// colour transforms of DefineButtonCxform (23) and the sounds of
// DefineButtonSound (17). Actions stay as the bytes the file holds.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/bytes.h"
#include "swf/basic_records.h"
#include "swf/filter_records.h"
#include "swf/tag.h"

namespace quarrimo {

// BUTTONRECORD: a character shown in some of the button's states.
struct ButtonRecord {
  bool hit_test = false;
  bool down = false;
  bool over = false;
  bool up = false;
  std::uint16_t character_id = 0;
  std::uint16_t depth = 0;
  Matrix matrix;
  // DefineButton2 only:
  std::optional<ColourTransform> colour_transform{};  // with alpha
  std::optional<std::vector<Filter>> filters{};
  std::optional<std::uint8_t> blend_mode{};  // as stored (BlendModeFrom)
};

// The transitions of BUTTONCONDACTION that start its actions.
struct ButtonConditions {
  bool idle_to_over_down = false;
  bool out_down_to_idle = false;
  bool out_down_to_over_down = false;
  bool over_down_to_out_down = false;
  bool over_down_to_over_up = false;
  bool over_up_to_over_down = false;
  bool over_up_to_idle = false;
  bool idle_to_over_up = false;
  bool over_down_to_idle = false;
  std::uint8_t key_code = 0;  // 0 for none; below 32 a special key, else ASCII
};

struct ButtonCondAction {
  ButtonConditions conditions;
  ByteView actions;  // the action records with their end flag
};

// DefineButton (7) and DefineButton2 (34). The records end at a 0 byte; a
// body that ends before it throws kTagTruncated.
struct DefineButtonRecord {
  std::uint16_t id = 0;
  std::uint8_t version = 1;  // 1 or 2
  bool track_as_menu = false;  // DefineButton2
  // DefineButton2: from this field to the first condition action, 0 for none.
  std::uint16_t action_offset = 0;
  std::vector<ButtonRecord> records;
  ByteView actions;  // DefineButton: what runs on a release, with its end flag
  // DefineButton2, each CondActionSize long but the last, which runs to the
  // end of the body.
  std::vector<ButtonCondAction> cond_actions;
};
DefineButtonRecord ReadDefineButton(const Tag& tag);

// DefineButtonCxform (23): a colour transform (no alpha) for a DefineButton.
// Players apply several in turn to its characters; all that the body holds
// are kept.
struct DefineButtonCxformRecord {
  std::uint16_t button_id = 0;
  std::vector<ColourTransform> transforms;
};
DefineButtonCxformRecord ReadDefineButtonCxform(const Tag& tag);

struct ButtonSound {
  std::uint16_t sound_id = 0;
  SoundInfo info;
};

// DefineButtonSound (17): a sound (or none) for each transition. Some tools
// write fewer than four; those missing are none.
struct DefineButtonSoundRecord {
  std::uint16_t button_id = 0;
  std::optional<ButtonSound> over_up_to_idle{};
  std::optional<ButtonSound> idle_to_over_up{};
  std::optional<ButtonSound> over_up_to_over_down{};
  std::optional<ButtonSound> over_down_to_over_up{};
};
DefineButtonSoundRecord ReadDefineButtonSound(const Tag& tag);

}  // namespace quarrimo
