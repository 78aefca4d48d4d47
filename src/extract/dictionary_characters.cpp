// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/dictionary_characters.h"

#include <utility>
#include <variant>

#include "swf/font_records.h"
#include "swf/records.h"
#include "swf/tag.h"

namespace quarrimo {

// Turns noted tags into records on demand and sorts them into the fields of a CharacterDefinition.
// Find looks the id up in the dictionary, then has Read parse the tag or return the record kept
// from before, and does the same for the tag completing a font or button. Read works out the place
// from the tag's address, so it must be given a reference to the dictionary's own element, not a
// copy.
const VectorTagRecord* DictionaryCharacters::Read(const CharacterTag& tag) {
  const auto place = static_cast<std::size_t>(&tag - &characters_.At(0));
  auto at = records_.find(place);
  // An empty entry marks a tag that failed before: it is not tried again, so its problem is listed
  // once.
  if (at != records_.end()) return at->second ? &*at->second : nullptr;
  std::optional<VectorTagRecord> record;
  // Counted before parsing, so a tag that fails counts too.
  bytes_read_ += tag.body.size();
  try {
    if (codes_only_ && (tag.code == Code(TagCode::kDefineFont2) || tag.code == Code(TagCode::kDefineFont3))) {
      record = ReadDefineFont2Codes(tag.AsTag());
    } else if (codes_only_ && tag.code == Code(TagCode::kDefineFont)) {
      DefineFontRecord font;
      font.id = CharacterIdOf(tag.AsTag()).value_or(0);
      record = std::move(font);
    } else {
      record = ReadVectorTag(tag.AsTag());
    }
  } catch (const ProblemError& e) {
    // The tag code and offset are filled in only where the reader left them unset.
    Problem p = e.problem();
    if (!p.tag) p.tag = tag.code;
    if (!p.offset) p.offset = tag.offset;
    failures_.push_back(std::move(p));
    record.reset();
  }
  // Map entries do not move when others are added, so the returned pointer holds as long as this
  // view.
  at = records_.emplace(place, std::move(record)).first;
  return at->second ? &*at->second : nullptr;
}

CharacterDefinition DictionaryCharacters::Find(std::uint16_t id) {
  CharacterDefinition d;
  const CharacterTag* tag = characters_.Find(id);
  if (tag == nullptr) {
    // An id that is neither noted nor a bitmap leaves every field at its default.
    d.other = characters_.Bitmaps()->Find(id) != nullptr;
    return d;
  }
  // A sprite is only flagged; its body is not parsed here.
  if (tag->code == Code(TagCode::kDefineSprite)) {
    d.sprite = true;
    return d;
  }
  const VectorTagRecord* record = Read(*tag);
  if (record == nullptr) {
    d.other = true;
    return d;
  }
  if (const auto* shape = std::get_if<DefineShapeRecord>(record)) d.shape = shape;
  if (const auto* morph = std::get_if<DefineMorphShapeRecord>(record)) d.morph = morph;
  if (const auto* font2 = std::get_if<DefineFont2Record>(record)) d.font2 = font2;
  if (const auto* text = std::get_if<DefineTextRecord>(record)) d.text = text;
  if (const auto* edit = std::get_if<DefineEditTextRecord>(record)) d.edit_text = edit;
  if (const auto* font = std::get_if<DefineFontRecord>(record)) {
    d.font = font;
    // A missing or unreadable info leaves font_info null, while the font itself is still returned.
    if (const CharacterTag* info = characters_.FontInfo(id))
      if (const VectorTagRecord* r = Read(*info)) d.font_info = std::get_if<DefineFontInfoRecord>(r);
  }
  if (const auto* button = std::get_if<DefineButtonRecord>(record)) {
    d.button = button;
    if (const CharacterTag* cxform = characters_.ButtonCxform(id))
      if (const VectorTagRecord* r = Read(*cxform)) d.button_cxform = std::get_if<DefineButtonCxformRecord>(r);
  }
  // A DefineFont4 (drawn by no scene) and whatever else the tag's record is.
  if (!d.Defined()) d.other = true;
  return d;
}

}  // namespace quarrimo
