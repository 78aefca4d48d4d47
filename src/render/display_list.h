// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One frame of a timeline as the player holds it: the display list, each
// depth's object with what its placements said, and a sprite with its own
// display list at the frame it has reached. The timeline player
// (timeline.h) computes it; the frame painter (frame_painter.h) paints it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "swf/basic_records.h"
#include "swf/filter_records.h"

namespace quarrimo {

struct DisplayList;

struct DisplayObject {
  std::uint16_t depth = 0;
  std::uint16_t character = 0;  // the id placed
  Matrix matrix;                // the identity unless a placement gave one
  ColourTransform colour_transform;
  std::uint16_t ratio = 0;  // a morph shape's progress, 0 to 65535
  // A mask: it clips the objects above it up to this depth, and is not
  // drawn itself.
  std::optional<std::uint16_t> clip_depth{};
  BlendMode blend_mode = BlendMode::kNormal;
  std::vector<Filter> filters;
  bool visible = true;
  bool cache_as_bitmap = false;
  std::optional<Colour> background{};  // PlaceObject3's, of a cached bitmap
  std::optional<std::string> name{};   // UTF-8
  // A sprite's own display list at the frame it shows (nullptr for any
  // other character, and for a sprite whose definition the movie lacks),
  // and that frame, from 0.
  std::shared_ptr<const DisplayList> sprite;
  std::uint32_t sprite_frame = 0;
};

struct DisplayList {
  std::vector<DisplayObject> objects;  // by depth, the lowest first
};

// A frame of the main timeline.
struct TimelineFrame {
  std::uint32_t number = 1;  // from 1
  std::shared_ptr<const DisplayList> list;
  std::optional<std::string> label{};  // the latest FrameLabel, UTF-8
  Colour background{255, 255, 255, 255};  // SetBackgroundColor's, white before one
};

}  // namespace quarrimo
