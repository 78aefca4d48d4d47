// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/item_bytes.h"

#include <functional>
#include <stdexcept>
#include <utility>

#include "extract/problem_codes.h"
#include "platform/cancellation.h"
#include "platform/processor_time.h"

namespace quarrimo {

// Holds an item's bytes in one of three states: pieces of a shared buffer, bytes of its own, or a
// recipe not yet run. Contiguous() first goes through Make(), which runs a recipe once and keeps
// its result. Own() is the single step into owned memory, shared by making, joining and detaching.
// While a recipe is present, the questions about borrowing go to it, since the item has no pieces
// yet.
ItemBytes::ItemBytes(std::vector<std::uint8_t> owned) : size_(owned.size()) { Own(std::move(owned)); }

ItemBytes ItemBytes::Owning(std::shared_ptr<const void> keep, ByteView bytes) {
  ItemBytes item;
  item.source_ = std::move(keep);
  if (!bytes.empty()) item.pieces_.push_back(bytes);
  item.size_ = bytes.size();
  return item;
}

ItemBytes ItemBytes::Deferred(std::shared_ptr<BytesRecipe> recipe) {
  ItemBytes item;
  item.recipe_ = std::move(recipe);
  return item;
}

ItemBytes::ItemBytes(std::shared_ptr<const void> keep, ByteView buffer, std::vector<ByteView> pieces)
    : source_(std::move(keep)), borrowed_(true), source_size_(buffer.size()) {
  if (!source_) throw std::logic_error("ItemBytes: pieces without their buffer");
  const std::uint8_t* begin = buffer.data();
  const std::uint8_t* end = begin + buffer.size();
  // std::less_equal orders pointers even into unrelated buffers, where the built-in <= gives no
  // guaranteed result.
  const std::less_equal<const std::uint8_t*> at_or_before;
  for (const ByteView piece : pieces) {
    if (piece.empty()) continue;
    if (!at_or_before(begin, piece.data()) || !at_or_before(piece.data() + piece.size(), end))
      throw std::logic_error("ItemBytes: a piece outside its buffer");
    pieces_.push_back(piece);
    // Counts a repeated piece each time: 300 bytes listed twice make a size of 600.
    size_ += piece.size();
  }
}

// Leaves size_ alone: joining and detaching keep the byte count, and Make() sets it itself.
void ItemBytes::Own(std::vector<std::uint8_t> bytes) const {
  auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  pieces_.clear();
  // The view must be taken before `owned` is moved from; the vector stays where it is on the heap,
  // so the view remains valid.
  if (!owned->empty()) pieces_.push_back(*owned);
  source_ = std::move(owned);
  borrowed_ = false;
}

void ItemBytes::Make() const {
  if (!recipe_) return;
  std::vector<Problem> notices;
  Bytes made = recipe_->MakeNoting(notices);  // on failure the recipe stays, to be asked again
  notices_ = std::move(notices);
  size_ = made.size();
  Own(std::move(made));
  // Dropped last, as a null recipe is what marks the bytes as made.
  recipe_.reset();
}

Bytes ItemBytes::MakeWithoutKeeping(std::vector<Problem>* notices) const {
  if (!recipe_) throw std::logic_error("ItemBytes::MakeWithoutKeeping: the bytes are made already");
  return notices ? recipe_->MakeNoting(*notices) : recipe_->Make();
}

const void* ItemBytes::Source() const {
  if (recipe_) return recipe_->BorrowedSource();
  return borrowed_ ? source_.get() : nullptr;
}

std::size_t ItemBytes::BorrowedSize() const {
  if (recipe_) return recipe_->BorrowedSize();
  return borrowed_ ? size_ : 0;
}

std::size_t ItemBytes::SourceSize() const {
  if (recipe_) return recipe_->SourceSize();
  return borrowed_ ? source_size_ : 0;
}

// Pieces of 300 and 200 bytes become one of 500, which later calls return directly. Joining
// replaces pieces_, so a span taken earlier from Pieces() must not be used afterwards.
ByteView ItemBytes::Contiguous() const {
  Make();
  if (pieces_.empty()) return {};
  if (pieces_.size() == 1) return pieces_.front();
  std::vector<std::uint8_t> joined;
  joined.reserve(size_);
  for (const ByteView piece : pieces_) joined.insert(joined.end(), piece.begin(), piece.end());
  Own(std::move(joined));
  return pieces_.front();
}

void ItemBytes::Detach() {
  if (recipe_) {
    // The item stays deferred; only the recipe's inputs are copied.
    recipe_->Detach();
    return;
  }
  if (!borrowed_) return;
  std::vector<std::uint8_t> copy;
  copy.reserve(size_);
  for (const ByteView piece : pieces_) copy.insert(copy.end(), piece.begin(), piece.end());
  Own(std::move(copy));
}

Bytes MakeWithin(const ItemBytes& bytes, std::uint64_t most_ms, std::vector<Problem>* notices) {
  try {
    // Must be alive while the recipe runs, so it is declared in the same block as the call.
    const ProcessorTimeLimit limit(most_ms);
    return bytes.MakeWithoutKeeping(notices);
  } catch (const ProcessorTimeExceeded& e) {
    throw ProblemError(LimitCode::kItemTooSlow, {.most = e.most_ms()});
  } catch (const WorkCancelled&) {
    throw ProblemError(LimitCode::kCancelled);
  }
}

}  // namespace quarrimo
