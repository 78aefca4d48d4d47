// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A limit on the processor time that one piece of work (an item being
// checked or made) may take on its thread. The work sets the limit for its
// scope; the loops that can run long on hostile data (the inflaters) look at
// it as they go and throw once it is passed, so the work ends there with
// whatever it holds released. Processor time rather than the clock's: a
// machine that is busy with other things does not cut the work short.

#include <cstdint>
#include <stdexcept>

namespace quarrimo {

// The processor time the calling thread has used, in nanoseconds.
std::uint64_t ThreadProcessorNanos();

class ProcessorTimeExceeded : public std::runtime_error {
 public:
  explicit ProcessorTimeExceeded(std::uint64_t most_ms)
      : std::runtime_error("processor time limit reached"), most_ms_(most_ms) {}
  std::uint64_t most_ms() const { return most_ms_; }

 private:
  std::uint64_t most_ms_;
};

// The limit of the calling thread while it lives: `most_ms` milliseconds of
// its processor time (0: none), counted from the first look at it, so that
// work that never looks (most tags hold no stream to inflate) costs no call
// to the clock. Limits nest, the innermost holding: the time an inner one
// counts does not count against the outer one (a sprite's own work is not
// charged with that of the pictures inside it).
class ProcessorTimeLimit {
 public:
  explicit ProcessorTimeLimit(std::uint64_t most_ms);
  ~ProcessorTimeLimit();
  ProcessorTimeLimit(const ProcessorTimeLimit&) = delete;
  ProcessorTimeLimit& operator=(const ProcessorTimeLimit&) = delete;

 private:
  friend void CheckProcessorTime();

  std::uint64_t most_ms_;
  std::uint64_t start_ = 0;
  bool started_ = false;
  ProcessorTimeLimit* outer_;
};

// Throws ProcessorTimeExceeded when the calling thread's innermost limit is
// passed; does nothing without one. The same look is one for a cancellation
// (platform/cancellation.h), which throws WorkCancelled.
void CheckProcessorTime();

}  // namespace quarrimo
