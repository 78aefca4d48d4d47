// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/memory_budget.h"

#include <algorithm>

#include "platform/memory.h"
#include "swf/problem.h"

namespace quarrimo {

bool MemoryBudget::Fits(std::uint64_t bytes) {
  if (!limit_ && !asked_system_ && used_ + bytes > ask_above_) {
    asked_system_ = true;
    limit_ = UnsetMemoryLimit(used_);
  }
  return !limit_ || used_ + bytes <= *limit_;
}

void MemoryBudget::Require(std::uint64_t keep, std::uint64_t scratch, std::uint16_t character) {
  const std::uint64_t need = keep + scratch;
  if (!Fits(need)) {
    throw ProblemError(
        Problem(LimitCode::kOutOfMemory, {.needed = need, .available = *limit_ - std::min(used_, *limit_)}).Of(character));
  }
  // The movies in flight beside this one hold the rest of a shared limit; the
  // share marks the movie, to be opened again alone.
  if (share_ && !share_->Book(keep, scratch))
    throw ProblemError(Problem(LimitCode::kOutOfMemory, {.needed = need}).Of(character));
  used_ += keep;
}

}  // namespace quarrimo
