// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include "platform/processor_time.h"

namespace quarrimo {

// Adds the thread's kernel and user times, each joined from two 32-bit halves, and scales them to
// nanoseconds; a failed call reads as 0.
std::uint64_t ThreadProcessorNanos() {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user) == 0) return 0;
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return (ticks(kernel) + ticks(user)) * 100;  // in units of 100 ns
}

}  // namespace quarrimo
