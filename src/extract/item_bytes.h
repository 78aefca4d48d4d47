// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bytes of one item, as a list of pieces. Most items are pieces of the
// movie itself (a sound's data, a picture's blocks, a stream's blocks one
// after another): they keep the movie's buffer alive and point into it, so
// listing a movie copies none of their bytes and touches no fresh memory for
// them. Saving writes the pieces as they lie; a reader that wants one span
// gets the pieces joined once, on first asking.
//
// Some items are made only when first asked for (a PNG encoded from a
// decoded picture): a recipe makes their bytes on the first call that needs
// them, so listing a movie costs only what checking its items costs.
//
// Not safe for use from several threads at once: Contiguous() may join the
// pieces, and a recipe may run, behind a const interface.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/bytes.h"
#include "swf/problem.h"

namespace quarrimo {

// How to make an item's bytes later. A recipe that keeps pieces of a shared
// buffer (the movie) says so, so that the buffer is kept only when worth it.
class BytesRecipe {
 public:
  virtual ~BytesRecipe() = default;
  // The bytes; throws (a std::exception) when they cannot be made.
  virtual Bytes Make() const = 0;
  // The same, adding to `notices` what the bytes lack although they were
  // made (a video saved without its damaged frames). By default Make().
  virtual Bytes MakeNoting(std::vector<Problem>& notices) const {
    static_cast<void>(notices);
    return Make();
  }
  // The size the bytes will have, when it is known without making them.
  virtual std::optional<std::size_t> KnownSize() const { return std::nullopt; }
  // The most memory making them takes at once: the bytes and what is decoded
  // on the way (pixels, samples). Booked as scratch when the item is listed
  // (a walk refuses an item that could never be made within its budget) and
  // bounding how many items are made ahead of their saving.
  virtual std::uint64_t MakingCost() const { return KnownSize().value_or(0); }
  // The shared buffer the recipe points into (nullptr for none), how many of
  // its bytes the recipe uses, and letting go of it by taking copies.
  virtual const void* BorrowedSource() const { return nullptr; }
  virtual std::size_t BorrowedSize() const { return 0; }
  virtual std::size_t SourceSize() const { return 0; }
  virtual void Detach() {}
};

class ItemBytes {
 public:
  ItemBytes() = default;
  // Bytes of its own.
  explicit ItemBytes(std::vector<std::uint8_t> owned);
  // Pieces of `buffer`, in order; each must lie inside it (std::logic_error
  // otherwise). The item keeps `keep`, which owns the buffer, alive.
  ItemBytes(std::shared_ptr<const void> keep, ByteView buffer, std::vector<ByteView> pieces);
  // Bytes in a buffer of the item's own, which `keep` holds.
  static ItemBytes Owning(std::shared_ptr<const void> keep, ByteView bytes);
  // Bytes that `recipe` makes when they are first needed.
  static ItemBytes Deferred(std::shared_ptr<BytesRecipe> recipe);

  // Size() and Pieces() make deferred bytes; a recipe's failure is thrown.
  std::size_t Size() const {
    Make();
    return size_;
  }
  std::span<const ByteView> Pieces() const {
    Make();
    return pieces_;
  }
  // All the bytes in one span: the single piece itself, or the pieces joined
  // (once; the item then holds the joined copy instead of the source).
  ByteView Contiguous() const;

  // True while the bytes are yet to be made.
  bool Deferred() const { return recipe_ != nullptr; }
  // The recipe while the bytes are yet to be made, else nullptr: for a front
  // end that shows what a recipe can show without making them (a shape's
  // picture for the preview).
  const BytesRecipe* Recipe() const { return recipe_.get(); }
  // Deferred bytes made and handed over, the item keeping nothing of them
  // and staying deferred: for a caller that saves each item once and would
  // otherwise hold every made item until the end. Throws as Size() does;
  // std::logic_error for bytes that are not deferred.
  // `notices`, when given, gets what the made bytes lack (MakeNoting).
  Bytes MakeWithoutKeeping(std::vector<Problem>* notices = nullptr) const;
  // The size, when it is known without making deferred bytes.
  std::optional<std::size_t> KnownSize() const { return recipe_ ? recipe_->KnownSize() : size_; }
  // What making deferred bytes takes (BytesRecipe::MakingCost); 0 once made.
  std::uint64_t MakingCost() const { return recipe_ ? recipe_->MakingCost() : 0; }
  // What the bytes lack although they were made, once made and kept (a
  // video kept without its damaged frames); MakeWithoutKeeping hands them to
  // its caller instead.
  const std::vector<Problem>& Notices() const { return notices_; }

  // The shared buffer the item points into (its recipe does, while deferred),
  // nullptr when it points into none; how many of that buffer's bytes it
  // uses, and the buffer's whole size.
  const void* Source() const;
  std::size_t BorrowedSize() const;
  std::size_t SourceSize() const;
  bool Borrowed() const { return Source() != nullptr; }
  // Copies what it points into into memory of its own and lets go of the
  // shared buffer.
  void Detach();

 private:
  void Make() const;
  void Own(std::vector<std::uint8_t> bytes) const;

  // mutable: joining the pieces or running the recipe on demand changes where
  // the bytes live, not what they are.
  mutable std::shared_ptr<const void> source_;
  mutable std::vector<ByteView> pieces_;
  mutable bool borrowed_ = false;
  mutable std::size_t size_ = 0;
  mutable std::shared_ptr<BytesRecipe> recipe_;
  mutable std::vector<Problem> notices_;
  std::size_t source_size_ = 0;
};

// bytes.MakeWithoutKeeping(notices) within `most_ms` milliseconds of the
// calling thread's processor time (0: no limit; Limits::item_making_ms);
// past it the making is abandoned with ProblemError(kItemTooSlow), and one
// that is cancelled (platform/cancellation.h) with ProblemError(kCancelled).
Bytes MakeWithin(const ItemBytes& bytes, std::uint64_t most_ms, std::vector<Problem>* notices);

// A recipe made from one item's bytes (a bitmap's zlib data, a sound's
// samples): what it borrows is what those bytes borrow.
class RecipeFromBytes : public BytesRecipe {
 public:
  explicit RecipeFromBytes(ItemBytes source) : source_(std::move(source)) {}
  const void* BorrowedSource() const override { return source_.Source(); }
  std::size_t BorrowedSize() const override { return source_.BorrowedSize(); }
  std::size_t SourceSize() const override { return source_.SourceSize(); }
  void Detach() override { source_.Detach(); }

 protected:
  const ItemBytes& source() const { return source_; }

 private:
  ItemBytes source_;
};

}  // namespace quarrimo
