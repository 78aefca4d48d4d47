// SPDX-License-Identifier: GPL-3.0-or-later
#include <time.h>

#include "platform/processor_time.h"

namespace quarrimo {

// Turns the thread's CPU clock into one nanosecond count; a failed call reads as 0.
std::uint64_t ThreadProcessorNanos() {
  timespec now{};
  if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0;
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

}  // namespace quarrimo
