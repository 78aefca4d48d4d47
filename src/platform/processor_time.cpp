// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/processor_time.h"

#include "platform/cancellation.h"

namespace quarrimo {
namespace {

// Keeps each thread's limits as a stack linked through outer_, with the innermost on top.
// Constructors push and destructors pop, so limits must end in reverse order on the thread that
// made them.
thread_local ProcessorTimeLimit* innermost = nullptr;

constexpr std::uint64_t kNanosPerMilli = 1'000'000;

}  // namespace

ProcessorTimeLimit::ProcessorTimeLimit(std::uint64_t most_ms) : most_ms_(most_ms), outer_(innermost) {
  innermost = this;
}

ProcessorTimeLimit::~ProcessorTimeLimit() {
  innermost = outer_;
  // Moves the outer start forward by the inner time: a start at 10 ms becomes 15 ms after 5 ms
  // inside.
  if (started_ && outer_ != nullptr && outer_->started_) outer_->start_ += ThreadProcessorNanos() - start_;
}

void CheckProcessorTime() {
  CheckCancelled();
  ProcessorTimeLimit* limit = innermost;
  if (limit == nullptr || limit->most_ms_ == 0) return;
  const std::uint64_t now = ThreadProcessorNanos();
  if (!limit->started_) {
    limit->start_ = now;
    limit->started_ = true;
    return;
  }
  if (now - limit->start_ > limit->most_ms_ * kNanosPerMilli) throw ProcessorTimeExceeded(limit->most_ms_);
}

}  // namespace quarrimo
