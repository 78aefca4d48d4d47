// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/characters.h"

#include <initializer_list>

#include "extract/walk_state.h"
#include "swf/records.h"

namespace quarrimo {
namespace {

// Keeps the tags that define or complete a movie's vector characters and finds them again by id.
// Note appends each accepted tag to one vector and enters its place in one of four maps, which the
// lookups read. Places stay valid as the vector grows, but a pointer from a lookup may dangle
// after the next Note. Bodies are borrowed from the movie's buffer until Detach moves them into
// one copy, so all noting must come before Detach.
bool IsOneOf(std::uint16_t code, std::initializer_list<TagCode> codes) {
  for (const TagCode c : codes)
    if (code == Code(c)) return true;
  return false;
}

bool DefinesVectorCharacter(std::uint16_t code) {
  return IsOneOf(code, {TagCode::kDefineShape, TagCode::kDefineShape2, TagCode::kDefineShape3, TagCode::kDefineShape4,
                        TagCode::kDefineMorphShape, TagCode::kDefineMorphShape2, TagCode::kDefineFont,
                        TagCode::kDefineFont2, TagCode::kDefineFont3, TagCode::kDefineFont4, TagCode::kDefineText,
                        TagCode::kDefineText2, TagCode::kDefineEditText, TagCode::kDefineButton,
                        TagCode::kDefineButton2, TagCode::kDefineSprite});
}

}  // namespace

bool MovieCharacters::Notes(std::uint16_t code) {
  return DefinesVectorCharacter(code) || IsOneOf(code, {TagCode::kDefineFontInfo, TagCode::kDefineFontInfo2,
                                                        TagCode::kDefineFontName, TagCode::kDefineButtonCxform});
}

void MovieCharacters::Note(const TagContext& ctx, const Tag& tag) {
  if (!Notes(tag.code)) return;
  // Every one of these tags begins with the id it defines or completes.
  const std::optional<std::uint16_t> id = CharacterIdOf(tag);
  // A tag with no readable id is dropped and takes no place in tags_.
  if (!id) return;
  // The owner is taken once, with the first noted tag, so later tags must lie in the same buffer.
  if (!owner_) {
    owner_ = ctx.movie_owner;
    borrowed_ = true;
  }
  // Taken before the push, the size is the index the new entry gets. If id 7 is noted at places 2
  // and 5, try_emplace keeps 7 at 2, and place 5 is reached only through At.
  const std::size_t place = tags_.size();
  tags_.push_back(CharacterTag{tag.code, tag.offset, tag.body});
  if (IsOneOf(tag.code, {TagCode::kDefineFontInfo, TagCode::kDefineFontInfo2}))
    font_infos_.try_emplace(*id, place);
  else if (tag.code == Code(TagCode::kDefineFontName))
    font_names_.try_emplace(*id, place);
  else if (tag.code == Code(TagCode::kDefineButtonCxform))
    button_cxforms_.try_emplace(*id, place);
  else
    characters_.try_emplace(*id, place);
}

const CharacterTag* MovieCharacters::Find(std::uint16_t id) const {
  const auto at = characters_.find(id);
  return at == characters_.end() ? nullptr : &tags_[at->second];
}

const CharacterTag* MovieCharacters::FontInfo(std::uint16_t id) const {
  const auto at = font_infos_.find(id);
  return at == font_infos_.end() ? nullptr : &tags_[at->second];
}

const CharacterTag* MovieCharacters::FontName(std::uint16_t id) const {
  const auto at = font_names_.find(id);
  return at == font_names_.end() ? nullptr : &tags_[at->second];
}

const CharacterTag* MovieCharacters::ButtonCxform(std::uint16_t id) const {
  const auto at = button_cxforms_.find(id);
  return at == button_cxforms_.end() ? nullptr : &tags_[at->second];
}

std::size_t MovieCharacters::BorrowedSize() const {
  // A sprite body of 100 bytes with a 40-byte shape body noted from inside it adds 140 here.
  std::size_t bytes = bitmaps_->BorrowedSize();
  if (!borrowed_) return bytes;
  // A sprite's body holds the definitions inside it, which are noted too:
  // they count twice, as the copy Detach takes holds them twice.
  for (const CharacterTag& c : tags_) bytes += c.body.size();
  return bytes;
}

void MovieCharacters::Detach() {
  bitmaps_->Detach();
  // Nothing was noted, or the bodies were already copied.
  if (!borrowed_) return;
  std::size_t total = 0;
  for (const CharacterTag& c : tags_) total += c.body.size();
  auto copy = std::make_shared<Bytes>();
  copy->reserve(total);
  // The copy does not grow past its reserve, so its data stays where it is.
  for (CharacterTag& c : tags_) {
    // Bodies of 10 and 6 bytes land at 0 and 10 of a 16-byte copy.
    const std::size_t at = copy->size();
    copy->insert(copy->end(), c.body.begin(), c.body.end());
    c.body = ByteView(copy->data() + at, c.body.size());
  }
  // The old owner goes only after the loop, which still reads from its buffer.
  owner_ = std::move(copy);
  borrowed_ = false;
}

}  // namespace quarrimo
