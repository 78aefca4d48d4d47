// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/processors.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace quarrimo {

// Counts the processors in the affinity mask, and falls back to the hardware count when the mask
// cannot be read; an unknown count of 0 becomes 1.
unsigned UsableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

}  // namespace quarrimo
