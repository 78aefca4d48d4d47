#include "extract/catalogue.h"

#include <utility>

namespace quarrimo {

const Item& Catalogue::Add(Item item) { return items_.emplace_back(std::move(item)); }

void Catalogue::KeepSourceOnlyIfWorthIt(std::size_t source_size) {
  std::uint64_t shared = 0;
  for (const Item& item : items_)
    if (item.bytes.Borrowed()) shared += item.bytes.Size();
  if (shared * 2 >= source_size) return;
  for (Item& item : items_) item.bytes.Detach();
}

}  // namespace quarrimo
