// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Problems bounded as items are (Limits::problems_per_code and
// problems_per_movie say why): of each code the first few are kept with
// their places, the rest only counted and told at the end as one problem
// per code. Both an open's walks and the command line's saving count their
// problems here.

#include <cstdint>
#include <utility>
#include <vector>

#include "extract/problem_codes.h"
#include "platform/limits.h"
#include "swf/problem.h"

namespace quarrimo {

class ProblemTally {
 public:
  ProblemTally() = default;
  explicit ProblemTally(const Limits& limits) : per_code_(limits.problems_per_code) {}

  // Counts a problem of `code`; true when it is one to keep, false when
  // its code has had its share and it is only counted.
  bool Count(ProblemCode code);
  // Every problem counted so far, kept or not.
  std::uint64_t Total() const { return total_; }
  // One kProblemsFolded for each code counted beyond its share, in the order
  // the codes were first met.
  std::vector<Problem> Folds() const;

 private:
  std::uint64_t per_code_ = Limits{}.problems_per_code;
  std::uint64_t total_ = 0;
  std::vector<std::pair<ProblemCode, std::uint64_t>> by_code_;  // a few dozen codes at most
};

}  // namespace quarrimo
