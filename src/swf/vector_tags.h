// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One reading for every tag that has a record in shape_records.h,
// font_records.h, text_records.h, button_records.h and timeline_records.h:
// for whatever walks a movie's tags and wants each one's record without a
// table of its own.

#include <cstdint>
#include <optional>
#include <variant>

#include "swf/basic_records.h"
#include "swf/button_records.h"
#include "swf/font_records.h"
#include "swf/shape_records.h"
#include "swf/tag.h"
#include "swf/text_records.h"
#include "swf/timeline_records.h"

namespace quarrimo {

// ShowFrame has no body.
struct ShowFrameRecord {};

using VectorTagRecord =
    std::variant<DefineShapeRecord, DefineMorphShapeRecord, DefineFontRecord, DefineFont2Record,
                 DefineFontInfoRecord, DefineFont4Record, DefineFontNameRecord, DefineTextRecord,
                 DefineEditTextRecord, DefineButtonRecord, DefineButtonCxformRecord, DefineButtonSoundRecord,
                 PlaceObjectRecord, RemoveObjectRecord, FrameLabelRecord, Colour, ShowFrameRecord>;

// Whether `code` is one of those tags.
bool IsVectorTag(std::uint16_t code);

// The tag's record, or nothing for a tag that is none of them. Throws what
// the tag's reader throws.
std::optional<VectorTagRecord> ReadVectorTag(const Tag& tag);

}  // namespace quarrimo
