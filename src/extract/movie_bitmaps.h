// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The movie's bitmaps, as bitmap fills draw with them. The walk notes each
// image tag as it meets it (MovieBitmaps: what the tag holds, where it lies,
// nothing decoded or copied); drawing asks a MovieBitmapSource, which decodes
// a bitmap the first time it is asked for, into premultiplied RGBA, within
// the movie's memory budget, and keeps it for as long as it lives.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "codec/inflate.h"
#include "extract/memory_budget.h"
#include "platform/bytes.h"
#include "platform/limits.h"
#include "render/bitmap_source.h"
#include "swf/problem.h"
#include "swf/tag.h"

namespace quarrimo {

class TagContext;

// One image character as its tag holds it: spans of the movie, which the
// record keeps alive as items do.
struct BitmapCharacter {
  std::uint16_t code = 0;    // of its tag: DefineBits, DefineBitsJPEG2/3/4, DefineBitsLossless/2
  std::uint64_t offset = 0;  // of its tag in the movie
  ByteView body;             // the tag's body
  ByteView tables;           // DefineBits: the JPEGTables in force (none: empty)
};

// The image characters of one movie (an embedded movie has its own), by id.
class MovieBitmaps {
 public:
  // Notes `tag` of ctx's movie when it is an image tag or JPEGTables, in one
  // step whatever its handler does with it; its body is judged only when the
  // bitmap is decoded. A DefineBits takes the JPEGTables before it, or else
  // the next one if it is the latest DefineBits then (as its item does). Of
  // two characters with one id the first stays, as the player keeps it.
  void Note(const TagContext& ctx, const Tag& tag);

  // The character `id`, nullptr for an id that names no image.
  const BitmapCharacter* Find(std::uint16_t id) const;
  const std::map<std::uint16_t, BitmapCharacter>& Characters() const { return characters_; }

  // The movie buffer the characters point into (nullptr once detached),
  // how many of its bytes they use and its size, and letting go of it by
  // taking one copy of what they use: as ItemBytes tell them, for the items
  // that will hold the record.
  const void* Source() const { return borrowed_ ? owner_.get() : nullptr; }
  std::size_t BorrowedSize() const;
  std::size_t SourceSize() const { return borrowed_ ? movie_size_ : 0; }
  void Detach();

 private:
  std::shared_ptr<const void> owner_;  // of the movie, then of the copy Detach takes
  std::size_t movie_size_ = 0;
  bool borrowed_ = false;
  std::map<std::uint16_t, BitmapCharacter> characters_;
  ByteView tables_;                       // of the latest JPEGTables
  bool tables_seen_ = false;              // a JPEGTables came, even an empty one
  std::optional<std::uint16_t> waiting_;  // the DefineBits that the next JPEGTables completes
};

// The bitmaps of one movie, decoded when drawing first asks for them. Each
// is decoded once, whether that succeeds or not, and held until the source
// goes: the cache is bounded by the movie's image characters (65536 ids at
// most), each of at most Limits::decoded_pixels pixels, and all of them by
// the memory budget, where each is booked (4 bytes a pixel) before its
// pixels are allocated. Like the walk, it is for one thread.
class MovieBitmapSource : public BitmapSource {
 public:
  // `memory` is the movie's budget; it must outlive the source.
  MovieBitmapSource(std::shared_ptr<const MovieBitmaps> bitmaps, MemoryBudget& memory, const Limits& limits);

  const Bitmap* Find(std::uint16_t id) override;

  // Why Find(id) gave nothing for one of the movie's image characters: its
  // problem, with its tag, offset and id, for the caller to report. Nullptr
  // while the bitmap has not been asked for, once it is decoded, and for an
  // id that names no image.
  const Problem* Failure(std::uint16_t id) const;

 private:
  struct Slot {
    std::optional<Bitmap> bitmap;
    std::optional<Problem> failure;
  };

  Bitmap Decode(const BitmapCharacter& character, std::uint16_t id);
  Bitmap DecodeJpeg(std::span<const ByteView> pieces, ByteView alpha, std::uint16_t id);
  Bitmap DecodePng(ByteView file, std::uint16_t id);
  Bitmap DecodeGif(ByteView file, std::uint16_t id);
  Bitmap DecodeLossless(const Tag& tag, std::uint16_t id);
  // Refuses a picture above the pixel limit, then one whose pixels and what
  // decoding holds beside them (`scratch`) would not fit the budget. Books
  // nothing: the pixels are booked once they are made.
  void Admit(std::uint64_t width, std::uint64_t height, std::uint64_t scratch, std::uint16_t id);

  std::shared_ptr<const MovieBitmaps> bitmaps_;
  MemoryBudget& memory_;
  Limits limits_;
  std::uint64_t unbacked_ = 0;  // zero padding of lossless bitmaps so far (Limits::bitmap_padding)
  Inflater inflater_;
  std::map<std::uint16_t, Slot> slots_;
};

}  // namespace quarrimo
