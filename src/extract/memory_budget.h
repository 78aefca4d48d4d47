// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The memory that one movie may take: its body, the bodies of the movies
// embedded in it, its items' bookkeeping and the items that grow beyond the
// movie's own bytes (Limits::memory says why there is such a budget).

#include <cstdint>
#include <optional>

#include "extract/shared_memory_budget.h"
#include "extract/problem_codes.h"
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

  // Whether `bytes` more would fit the movie's own limit (asking the system,
  // when it is unset, as Require does).
  bool Fits(std::uint64_t bytes);
  // Books bytes that the movie's admission has already counted in its share
  // (its own body): against the movie's limit alone.
  void BookOwn(std::uint64_t bytes) { used_ += bytes; }
  // The limit once known (Fits or Require asked for it), else nothing.
  std::optional<std::uint64_t> Limit() const { return limit_; }

 private:
  std::optional<std::uint64_t> limit_;
  std::uint64_t ask_above_ = Limits{}.ask_system_above;
  bool asked_system_ = false;
  std::uint64_t used_ = 0;
  SharedMemoryBudget::Share* share_ = nullptr;
};

}  // namespace quarrimo
