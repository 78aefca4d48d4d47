// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The resource catalogue: the items of the movie opened last, in the order
// the walk made them. Line i of the resource list (counting from 0) is
// ResourceItems()[i], entry i + 1 in the system's counting from 1, by
// construction: an item and its line are added in one step.

#include <cstddef>
#include <vector>

#include "extract/item.h"

namespace quarrimo {

class Catalogue {
 public:
  // Starts afresh for a new movie; the previous movie's items are released.
  void Reset() { items_.clear(); }
  // Appends an item and returns it as the catalogue holds it.
  const Item& Add(Item item);

  // The item of line `line` (counting from 0); nullptr when there is none.
  const Item* Entry(std::size_t line) const { return line < items_.size() ? &items_[line] : nullptr; }
  std::size_t ItemCount() const { return items_.size(); }
  const std::vector<Item>& ResourceItems() const { return items_; }
  // Tells the timeline of the item of line `line` once the walk learns it
  // (a video's frames come after its item is listed).
  void SetTimeline(std::size_t line, std::uint16_t timeline) {
    if (line < items_.size()) items_[line].facts.timeline = timeline;
  }

  // Items point into the movie they came from, which they keep in memory.
  // When they take less than half of it, each takes a copy of its own instead
  // and the movie's buffer can go: a huge movie with a few small pictures is
  // not kept whole for their sake. Each buffer (a movie, a movie embedded in
  // it) is judged on its own.
  void KeepSourceOnlyIfWorthIt();

 private:
  std::vector<Item> items_;
};

}  // namespace quarrimo
