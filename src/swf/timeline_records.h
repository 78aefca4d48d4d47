// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The timeline's tags as typed records: PlaceObject 1 to 3 (4, 26, 70),
// RemoveObject 1 and 2 (5, 28), FrameLabel (43) and SetBackgroundColor (9).
// ShowFrame (1) has no body to read. Each optional part is there when its
// flag is set; clip actions stay as the bytes the file holds.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/bytes.h"
#include "swf/basic_records.h"
#include "swf/filter_records.h"
#include "swf/tag.h"

namespace quarrimo {

struct PlaceObjectRecord {
  std::uint8_t version = 1;  // 1 to 3
  // PlaceObject2 and 3: change what stands at the depth rather than put a
  // new one there (PlaceFlagMove); with a character, replace it.
  bool move = false;
  std::uint16_t depth = 0;
  std::optional<std::uint16_t> character_id{};  // always in PlaceObject
  std::optional<Matrix> matrix{};               // always in PlaceObject
  // CXFORM in PlaceObject, when the body holds one; CXFORMWITHALPHA after.
  std::optional<ColourTransform> colour_transform{};
  std::optional<std::uint16_t> ratio{};  // a morph's progress, 0 to 65535
  std::optional<ByteView> name{};
  std::optional<std::uint16_t> clip_depth{};  // a mask up to this depth
  // PlaceObject3:
  bool has_image = false;
  std::optional<ByteView> class_name{};
  std::optional<std::vector<Filter>> filters{};
  std::optional<std::uint8_t> blend_mode{};  // as stored (BlendModeFrom)
  std::optional<std::uint8_t> cache_as_bitmap{};
  std::optional<std::uint8_t> visible{};
  std::optional<Colour> background_colour{};  // RGBA, of a cached bitmap
  // CLIPACTIONS, whose layout depends on the movie's version.
  std::optional<ByteView> clip_actions{};
};
PlaceObjectRecord ReadPlaceObject(const Tag& tag);

struct RemoveObjectRecord {
  std::optional<std::uint16_t> character_id{};  // RemoveObject only
  std::uint16_t depth = 0;
};
RemoveObjectRecord ReadRemoveObject(const Tag& tag);

struct FrameLabelRecord {
  ByteView name;
  bool named_anchor = false;  // SWF 6 on: a non-zero byte after the name
};
FrameLabelRecord ReadFrameLabel(const Tag& tag);

// SetBackgroundColor (9): RGB.
Colour ReadSetBackgroundColour(const Tag& tag);

}  // namespace quarrimo
