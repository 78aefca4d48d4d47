// SPDX-License-Identifier: GPL-3.0-or-later
#include "swf/vector_tags.h"

namespace quarrimo {

// Maps a tag's code to the reader for its body and wraps the result in one variant, so that a
// caller can visit records without knowing the readers. Versions of a tag that share a reader
// share a case group, and the reader gets the whole tag, code included, to tell them apart.
// IsVectorTag answers from the code alone and parses nothing. The two switches list the same
// codes, and a code added to one has to be added to the other.
std::optional<VectorTagRecord> ReadVectorTag(const Tag& tag) {
  switch (tag.code) {
    case Code(TagCode::kDefineShape):
    case Code(TagCode::kDefineShape2):
    case Code(TagCode::kDefineShape3):
    case Code(TagCode::kDefineShape4): return ReadDefineShape(tag);
    case Code(TagCode::kDefineMorphShape):
    case Code(TagCode::kDefineMorphShape2): return ReadDefineMorphShape(tag);
    case Code(TagCode::kDefineFont): return ReadDefineFont(tag);
    case Code(TagCode::kDefineFont2):
    case Code(TagCode::kDefineFont3): return ReadDefineFont2(tag);
    case Code(TagCode::kDefineFontInfo):
    case Code(TagCode::kDefineFontInfo2): return ReadDefineFontInfo(tag);
    case Code(TagCode::kDefineFont4): return ReadDefineFont4(tag);
    case Code(TagCode::kDefineFontName): return ReadDefineFontName(tag);
    case Code(TagCode::kDefineText):
    case Code(TagCode::kDefineText2): return ReadDefineText(tag);
    case Code(TagCode::kDefineEditText): return ReadDefineEditText(tag);
    case Code(TagCode::kDefineButton):
    case Code(TagCode::kDefineButton2): return ReadDefineButton(tag);
    case Code(TagCode::kDefineButtonCxform): return ReadDefineButtonCxform(tag);
    case Code(TagCode::kDefineButtonSound): return ReadDefineButtonSound(tag);
    case Code(TagCode::kPlaceObject):
    case Code(TagCode::kPlaceObject2):
    // One record type serves the three codes; its version field, 1 to 3, keeps which one it was.
    case Code(TagCode::kPlaceObject3): return ReadPlaceObject(tag);
    case Code(TagCode::kRemoveObject):
    case Code(TagCode::kRemoveObject2): return ReadRemoveObject(tag);
    case Code(TagCode::kFrameLabel): return ReadFrameLabel(tag);
    // The variant's only bare Colour, so a visitor that meets one has the background colour.
    case Code(TagCode::kSetBackgroundColor): return ReadSetBackgroundColour(tag);
    case Code(TagCode::kShowFrame): return ShowFrameRecord{};
    // An unlisted code is no error: the caller gets an empty optional, and the body is not
    // touched.
    default: return std::nullopt;
  }
}

// True exactly for the codes that ReadVectorTag has a case for. A true answer does not promise a
// record, as the reader may still throw on the body.
bool IsVectorTag(std::uint16_t code) {
  switch (code) {
    case Code(TagCode::kDefineShape):
    case Code(TagCode::kDefineShape2):
    case Code(TagCode::kDefineShape3):
    case Code(TagCode::kDefineShape4):
    case Code(TagCode::kDefineMorphShape):
    case Code(TagCode::kDefineMorphShape2):
    case Code(TagCode::kDefineFont):
    case Code(TagCode::kDefineFont2):
    case Code(TagCode::kDefineFont3):
    case Code(TagCode::kDefineFontInfo):
    case Code(TagCode::kDefineFontInfo2):
    case Code(TagCode::kDefineFont4):
    case Code(TagCode::kDefineFontName):
    case Code(TagCode::kDefineText):
    case Code(TagCode::kDefineText2):
    case Code(TagCode::kDefineEditText):
    case Code(TagCode::kDefineButton):
    case Code(TagCode::kDefineButton2):
    case Code(TagCode::kDefineButtonCxform):
    case Code(TagCode::kDefineButtonSound):
    case Code(TagCode::kPlaceObject):
    case Code(TagCode::kPlaceObject2):
    case Code(TagCode::kPlaceObject3):
    case Code(TagCode::kRemoveObject):
    case Code(TagCode::kRemoveObject2):
    case Code(TagCode::kFrameLabel):
    case Code(TagCode::kSetBackgroundColor):
    case Code(TagCode::kShowFrame): return true;
    default: return false;
  }
}

}  // namespace quarrimo
