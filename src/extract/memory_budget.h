#pragma once
// The memory that one walk may spend on items that grow beyond the movie's
// own bytes (Limits::memory says why there is such a budget).

#include <cstdint>
#include <optional>

#include "extract/shared_memory_budget.h"
#include "platform/limits.h"

namespace quarrimo {

class MemoryBudget {
 public:
  MemoryBudget() = default;
  // `share`, when given, is the movie's part of a limit shared with other
  // movies opened at the same time: items are booked there too.
  explicit MemoryBudget(const Limits& limits, SharedMemoryBudget::Share* share = nullptr)
      : limit_(limits.memory), ask_above_(limits.ask_system_above), share_(share) {}

  // Books `keep` bytes for an item that stays, once `keep` and `scratch`
  // (buffers released when the item is made) are sure to fit. Throws a
  // ProblemError (kOutOfMemory) about `character` when they do not.
  void Require(std::uint64_t keep, std::uint64_t scratch, std::uint16_t character);

 private:
  std::optional<std::uint64_t> limit_;
  std::uint64_t ask_above_ = Limits{}.ask_system_above;
  bool asked_system_ = false;
  std::uint64_t used_ = 0;
  SharedMemoryBudget::Share* share_ = nullptr;
};

}  // namespace quarrimo
