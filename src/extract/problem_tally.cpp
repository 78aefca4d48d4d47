// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/problem_tally.h"

#include <algorithm>

namespace quarrimo {

// Keeps one running count per problem code, which decides whether a problem is kept and later
// gives the number folded for that code.
bool ProblemTally::Count(ProblemCode code) {
  ++total_;
  auto it = std::find_if(by_code_.begin(), by_code_.end(), [&](const auto& entry) { return entry.first == code; });
  if (it == by_code_.end()) {
    by_code_.emplace_back(code, 0);
    it = by_code_.end() - 1;
  }
  // With a share of 3, the third problem of a code gives true and the fourth false.
  return ++it->second <= per_code_;
}

std::vector<Problem> ProblemTally::Folds() const {
  std::vector<Problem> folds;
  for (const auto& [code, count] : by_code_) {
    if (count <= per_code_) continue;
    Problem fold(LimitCode::kProblemsFolded, {.most = per_code_, .count = count - per_code_});
    fold.folded = code;
    folds.push_back(std::move(fold));
  }
  return folds;
}

}  // namespace quarrimo
