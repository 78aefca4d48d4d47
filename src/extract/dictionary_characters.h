// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The movie's character dictionary (characters.h) as the scenes of texts
// and buttons draw from it.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "extract/characters.h"
#include "render/scene.h"
#include "swf/problem.h"
#include "swf/vector_tags.h"

namespace quarrimo {

// The dictionary as scenes find characters in it: each definition read into
// its record when first asked for and kept while the view lives, so that
// one text's glyphs or one button's shapes are read once. A definition that
// cannot be read is taken as a character nothing can draw (its problem in
// Failures(), for the item to tell); a bitmap is such a character too, as
// far as a scene is concerned (fills find bitmaps through MovieBitmaps).
//
// With `codes_only`, fonts are read without their outlines (their codes
// alone; a DefineFont's are its DefineFontInfo's): what a text's characters
// need, as the walk lists them. Such a view may live through the walk,
// while the dictionary grows: it finds its records by their place in it.
//
// One view for each item being made, or for the walk: it is not shared
// between threads.
class DictionaryCharacters : public CharacterSource {
 public:
  explicit DictionaryCharacters(const MovieCharacters& characters, bool codes_only = false)
      : characters_(characters), codes_only_(codes_only) {}

  CharacterDefinition Find(std::uint16_t id) override;

  // The problems of the definitions that could not be read, each once.
  const std::vector<Problem>& Failures() const { return failures_; }
  // The bytes of the tags read so far: what the records made from them
  // take is bounded by these.
  std::uint64_t BytesRead() const { return bytes_read_; }

 private:
  // The record of a noted tag, read once; nullptr when it cannot be read.
  const VectorTagRecord* Read(const CharacterTag& tag);

  const MovieCharacters& characters_;
  bool codes_only_;
  std::map<std::size_t, std::optional<VectorTagRecord>> records_;  // by place in the dictionary
  std::vector<Problem> failures_;
  std::uint64_t bytes_read_ = 0;
};

}  // namespace quarrimo
