// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/catalogue.h"

#include <map>
#include <utility>

namespace quarrimo {

const Item& Catalogue::Add(Item item) { return items_.emplace_back(std::move(item)); }

void Catalogue::KeepSourceOnlyIfWorthIt() {
  // Each buffer on its own (a movie, and every movie embedded in it).
  std::map<const void*, std::uint64_t> shared;
  for (const Item& item : items_)
    if (const void* source = item.bytes.Source()) shared[source] += item.bytes.BorrowedSize();
  for (Item& item : items_) {
    const void* source = item.bytes.Source();
    if (source != nullptr && shared[source] * 2 < item.bytes.SourceSize()) item.bytes.Detach();
  }
}

}  // namespace quarrimo
