// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/item.h"

#include <array>
#include <initializer_list>

#include "swf/tag.h"

namespace quarrimo {

// Gives item kinds their short text and sorts items into the families a user can choose from.
// FamilyOf asks FamilyOfTag about the tag an item came from, and falls back on the item's kind
// only when that tag has no family. FamilyName and FamilyNamed go from family to text and back
// through one table, whose order must be that of the ItemFamily enum.
std::string_view KindText(ItemKind kind) {
  switch (kind) {
    case ItemKind::kJpeg: return "jpg";
    case ItemKind::kPng: return "png";
    case ItemKind::kGif: return "gif";
    case ItemKind::kBitmap: return "bmp";
    case ItemKind::kWav: return "WAV";
    case ItemKind::kMp3: return "MP3";
    case ItemKind::kBinary: return "bin";
    case ItemKind::kSwf: return "swf";
    case ItemKind::kVideo: return "flv";
    case ItemKind::kSvg: return "svg";
    case ItemKind::kTtf: return "ttf";
    case ItemKind::kOtf: return "otf";
    case ItemKind::kText: return "txt";
    case ItemKind::kHtml: return "htm";
    case ItemKind::kNone: break;
  }
  return "";
}

namespace {

bool IsOneOf(std::uint16_t code, std::initializer_list<TagCode> codes) {
  for (const TagCode c : codes)
    if (code == Code(c)) return true;
  return false;
}

// Indexed by the enum's value, so a new family needs its name at the same position; swapping two
// names here would silently swap what the user selects.
constexpr std::array<std::string_view, kItemFamilies> kFamilyNames = {
    "pictures", "sounds", "video", "data", "shapes", "fonts", "texts", "buttons", "frames"};

}  // namespace

std::optional<ItemFamily> FamilyOfTag(std::uint16_t code) {
  if (IsOneOf(code, {TagCode::kDefineBits, TagCode::kJpegTables, TagCode::kDefineBitsJpeg2, TagCode::kDefineBitsJpeg3,
                     TagCode::kDefineBitsJpeg4, TagCode::kDefineBitsLossless, TagCode::kDefineBitsLossless2}))
    return ItemFamily::kPictures;
  if (IsOneOf(code, {TagCode::kDefineSound, TagCode::kSoundStreamHead, TagCode::kSoundStreamHead2,
                     TagCode::kSoundStreamBlock}))
    return ItemFamily::kSounds;
  if (IsOneOf(code, {TagCode::kDefineVideoStream, TagCode::kVideoFrame})) return ItemFamily::kVideo;
  if (IsOneOf(code, {TagCode::kDefineBinaryData})) return ItemFamily::kData;
  if (IsOneOf(code, {TagCode::kDefineShape, TagCode::kDefineShape2, TagCode::kDefineShape3, TagCode::kDefineShape4,
                     TagCode::kDefineMorphShape, TagCode::kDefineMorphShape2}))
    return ItemFamily::kShapes;
  if (IsOneOf(code, {TagCode::kDefineFont, TagCode::kDefineFont2, TagCode::kDefineFont3, TagCode::kDefineFont4,
                     TagCode::kDefineFontInfo, TagCode::kDefineFontInfo2, TagCode::kDefineFontName}))
    return ItemFamily::kFonts;
  if (IsOneOf(code, {TagCode::kDefineText, TagCode::kDefineText2, TagCode::kDefineEditText})) return ItemFamily::kTexts;
  if (IsOneOf(code, {TagCode::kDefineButton, TagCode::kDefineButton2, TagCode::kDefineButtonCxform,
                     TagCode::kDefineButtonSound}))
    return ItemFamily::kButtons;
  // Of the main timeline's tags only ShowFrame has a family, as frame items give it as their
  // origin; placing and removing tags give nothing.
  if (code == Code(TagCode::kShowFrame)) return ItemFamily::kFrames;
  return std::nullopt;
}

ItemFamily FamilyOf(const Item& item) {
  // The tag decides before the kind: a PNG from DefineShape is a shape, and one from
  // DefineBinaryData is data. The switch sees only items whose tag has no family.
  if (const std::optional<ItemFamily> family = FamilyOfTag(item.origin.tag)) return *family;
  switch (item.kind) {
    case ItemKind::kJpeg:
    case ItemKind::kPng:
    case ItemKind::kGif:
    case ItemKind::kBitmap:
    case ItemKind::kSvg: return ItemFamily::kPictures;
    case ItemKind::kWav:
    case ItemKind::kMp3:
    // An item of no kind is a sound whose format was not recognised, so it is listed with the
    // sounds.
    case ItemKind::kNone: return ItemFamily::kSounds;
    case ItemKind::kVideo: return ItemFamily::kVideo;
    case ItemKind::kTtf:
    case ItemKind::kOtf: return ItemFamily::kFonts;
    case ItemKind::kText:
    case ItemKind::kHtml: return ItemFamily::kTexts;
    case ItemKind::kBinary:
    case ItemKind::kSwf: break;
  }
  return ItemFamily::kData;
}

// The index is not checked, so `family` must be one of the enumerators. The text is a literal and
// outlives any caller.
std::string_view FamilyName(ItemFamily family) { return kFamilyNames[static_cast<std::size_t>(family)]; }

std::optional<ItemFamily> FamilyNamed(std::string_view name) {
  // The match is exact, case included: "fonts" gives kFonts from index 5, "Fonts" gives nothing.
  for (std::size_t i = 0; i < kFamilyNames.size(); ++i)
    if (kFamilyNames[i] == name) return static_cast<ItemFamily>(i);
  return std::nullopt;
}

}  // namespace quarrimo
