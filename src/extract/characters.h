// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The character dictionary of one movie: which tag defines each vector
// character (shapes, morph shapes, fonts with the DefineFontInfo and
// DefineFontName that complete them, texts, edit texts, buttons with their
// DefineButtonCxform, sprites),
// noted as full mode's walk meets the tags and read into records only when
// an item is made from them, so that listing reads no more than before. The
// movie's bitmaps are its own record (MovieBitmaps), which the dictionary
// holds for the fills that draw with them.
//
// Ids are movie-wide: the definitions inside a sprite belong to the movie's
// dictionary. An embedded movie has its own. The walk fills the dictionary
// on its one thread; once it is over the dictionary is only read, from any
// thread (full mode's items are made on several at once).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "extract/movie_bitmaps.h"
#include "platform/bytes.h"
#include "swf/tag.h"

namespace quarrimo {

class TagContext;

// One defining tag, its body a span of the movie that the dictionary keeps
// alive as items do.
struct CharacterTag {
  std::uint16_t code = 0;
  std::uint64_t offset = 0;
  ByteView body;

  Tag AsTag() const { return Tag{code, offset, body}; }
};

class MovieCharacters {
 public:
  explicit MovieCharacters(std::shared_ptr<MovieBitmaps> bitmaps) : bitmaps_(std::move(bitmaps)) {}

  // Whether `code` is a tag the dictionary notes.
  static bool Notes(std::uint16_t code);
  // Notes `tag` of ctx's movie when it defines a vector character, or is a
  // DefineFontInfo, DefineFontInfo2 or DefineFontName of a font or a
  // DefineButtonCxform of a button; its body is judged only when it is
  // read. Of two definitions of one id the first stays, as the player keeps
  // it; so do a font's first info and name and a button's first transform.
  void Note(const TagContext& ctx, const Tag& tag);

  // The tag that defines `id`, nullptr for an id that names no vector
  // character (bitmaps are in Bitmaps()).
  const CharacterTag* Find(std::uint16_t id) const;
  // Every noted tag, the later definitions of an id too, by the place it
  // was noted in: what an item is made from keeps its tag's place, since
  // Detach moves the bodies.
  std::size_t Count() const { return tags_.size(); }
  const CharacterTag& At(std::size_t place) const { return tags_.at(place); }
  // The DefineFontInfo (or 2) and the DefineFontName of font `id`, or nullptr.
  const CharacterTag* FontInfo(std::uint16_t id) const;
  const CharacterTag* FontName(std::uint16_t id) const;
  // The DefineButtonCxform of button `id`, or nullptr.
  const CharacterTag* ButtonCxform(std::uint16_t id) const;
  const std::shared_ptr<MovieBitmaps>& Bitmaps() const { return bitmaps_; }

  // As MovieBitmaps tell them (and together with them): the movie buffer
  // the tags point into, nullptr once detached; how many of its bytes they
  // use, and letting go of it by taking one copy of them.
  const void* Source() const { return borrowed_ ? owner_.get() : nullptr; }
  std::size_t BorrowedSize() const;
  void Detach();

 private:
  std::shared_ptr<MovieBitmaps> bitmaps_;
  std::shared_ptr<const void> owner_;  // of the movie, then of the copy Detach takes
  bool borrowed_ = false;
  std::vector<CharacterTag> tags_;
  // Places in tags_ by id.
  std::map<std::uint16_t, std::size_t> characters_;
  std::map<std::uint16_t, std::size_t> font_infos_;
  std::map<std::uint16_t, std::size_t> font_names_;
  std::map<std::uint16_t, std::size_t> button_cxforms_;
};

}  // namespace quarrimo
